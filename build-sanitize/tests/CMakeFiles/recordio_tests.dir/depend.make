# Empty dependencies file for recordio_tests.
# This may be replaced when dependencies are built.
