/* The code an ordinary run never reaches, placed after all the rest of
   the program's: the workbook export and the libraries it writes with,
   built from Debian's sources (cmake/debian_libraries.cmake). A run's
   peak resident size follows the 64 KiB blocks of code it touches, so the
   rest keeps the layout it has without them. Added to GNU ld's own
   script (INSERT), for the static program. */
SECTIONS
{
  .text.rarely_run :
  {
    *libfloodeval_xlsxwriter.a:*(.text .text.*)
    *libfloodeval_zlib.a:*(.text .text.*)
    *libfloodeval_analysis.a:workbook_export.cpp.o(.text .text.*)
  }
}
INSERT AFTER .text;
