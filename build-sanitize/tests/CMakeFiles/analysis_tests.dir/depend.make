# Empty dependencies file for analysis_tests.
# This may be replaced when dependencies are built.
