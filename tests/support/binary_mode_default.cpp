// Linked into the test programs on Windows. GoogleTest reads a death
// test's captured output back with fopen(name, "r"), which the C runtime
// there opens in text mode by default, turning the reports' carriage
// return and line feed into a line feed alone. Binary mode is made the
// default before any test runs.
#include <fcntl.h>
#include <stdlib.h>

namespace {
const bool binary_by_default = (_fmode = _O_BINARY, true);
}  // namespace
