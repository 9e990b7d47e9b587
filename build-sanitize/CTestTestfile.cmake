# CMake generated Testfile for 
# Source directory: /work/main
# Build directory: /work/main/build-sanitize
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("platform")
subdirs("runtime")
subdirs("recordio")
subdirs("analysis")
subdirs("app")
subdirs("tests")
