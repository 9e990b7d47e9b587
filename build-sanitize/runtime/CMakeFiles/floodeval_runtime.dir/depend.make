# Empty dependencies file for floodeval_runtime.
# This may be replaced when dependencies are built.
