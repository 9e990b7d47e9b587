# Empty dependencies file for floodeval_platform.
# This may be replaced when dependencies are built.
