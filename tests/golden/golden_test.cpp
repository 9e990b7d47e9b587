// Whole-program cases. Each folder here holds one run of the built
// program: `files/` is copied into a fresh working folder, `setup` (a
// shell script, optional) runs there, then the program runs with the lines
// of `args` as its arguments and `stdin` as its standard input. Afterwards
// every file under `expected/` must be in the working folder byte for
// byte, every name in `absent` must not exist, and standard output,
// standard error and the exit status must equal `stdout`, `stderr` and
// `status` (a missing stdout or stderr file means empty). Last, `check` (a
// shell script, optional) runs in the working folder with the program's
// path in $FLOODEVAL and must exit 0: for properties of outputs too large
// to keep, and for runs the driver cannot set up itself.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Shows control characters, so that a missing carriage return is seen.
std::string visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n\n";
    } else if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void expect_same_bytes(const std::string& what, const std::string& expected, const std::string& actual) {
  if (expected == actual) return;
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  ADD_FAILURE() << what << " differs at byte " << at << " (expected " << expected.size()
                << " bytes, got " << actual.size() << ")\n--- expected\n"
                << visible(expected) << "\n--- actual\n"
                << visible(actual);
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

RunResult run_program(const fs::path& work, const fs::path& scratch,
                      const std::vector<std::string>& args, const fs::path& input) {
  fs::path out_path = scratch / "stdout";
  fs::path err_path = scratch / "stderr";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.c_str()) != 0) _exit(120);
    int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(121);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    std::string program = FLOODEVAL_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(122);
  }
  RunResult result;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1000 + WTERMSIG(wstatus);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

// The case folders: those here, and where the target system needs its own
// counterparts (GOLDEN_PLATFORM_DIR), those too. A case named in that
// folder's `left_out` (a name, then the reason, one case a line) does not
// run there.
std::vector<std::string> case_dirs() {
  std::vector<std::string> left_out;
  std::vector<fs::path> roots = {GOLDEN_DIR};
#ifdef GOLDEN_PLATFORM_DIR
  roots.push_back(GOLDEN_PLATFORM_DIR);
  for (const std::string& line : lines_of(read_file(fs::path(GOLDEN_PLATFORM_DIR) / "left_out"))) {
    left_out.push_back(line.substr(0, line.find_first_of(" \t")));
  }
#endif
  std::vector<std::string> dirs;
  for (const fs::path& root : roots) {
    for (const auto& entry : fs::directory_iterator(root)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory() && std::find(left_out.begin(), left_out.end(), name) == left_out.end()) {
        dirs.push_back(entry.path().string());
      }
    }
  }
  std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
    return fs::path(a).filename() < fs::path(b).filename();
  });
  return dirs;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, ReportOutputAndStatus) {
  const fs::path dir = GetParam();
  char scratch_template[] = "/tmp/floodeval-golden-XXXXXX";
  ASSERT_NE(mkdtemp(scratch_template), nullptr);
  const fs::path scratch = scratch_template;
  const fs::path work = scratch / "work";
  fs::create_directory(work);
  if (fs::exists(dir / "files")) fs::copy(dir / "files", work, fs::copy_options::recursive);
  if (fs::exists(dir / "setup")) {
    std::string command = "cd '" + work.string() + "' && sh '" + (dir / "setup").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "setup failed";
  }
  std::vector<std::string> args;
  if (fs::exists(dir / "args")) args = lines_of(read_file(dir / "args"));
  fs::path input = fs::exists(dir / "stdin") ? dir / "stdin" : fs::path();

  RunResult r = run_program(work, scratch, args, input);

  EXPECT_EQ(r.status, std::stoi(read_file(dir / "status")));
  expect_same_bytes("standard output", fs::exists(dir / "stdout") ? read_file(dir / "stdout") : "", r.out);
  expect_same_bytes("standard error", fs::exists(dir / "stderr") ? read_file(dir / "stderr") : "", r.err);
  if (fs::exists(dir / "expected")) {
    for (const auto& entry : fs::recursive_directory_iterator(dir / "expected")) {
      if (!entry.is_regular_file()) continue;
      fs::path name = fs::relative(entry.path(), dir / "expected");
      ASSERT_TRUE(fs::exists(work / name)) << name << " was not written";
      expect_same_bytes(name.string(), read_file(entry.path()), read_file(work / name));
    }
  }
  if (fs::exists(dir / "absent")) {
    for (const std::string& name : lines_of(read_file(dir / "absent"))) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(work / name))) << name << " should not exist";
    }
  }
  if (fs::exists(dir / "check")) {
    std::string command = "cd '" + work.string() + "' && FLOODEVAL='" FLOODEVAL_BINARY "' sh '" +
                          (dir / "check").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "check failed";
  }
  std::error_code ignored;
  fs::permissions(work, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(scratch, ignored);
}

std::string case_label(const ::testing::TestParamInfo<std::string>& info) {
  std::string label = fs::path(info.param).filename().string();
  for (char& c : label) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return label;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(case_dirs()), case_label);

}  // namespace
