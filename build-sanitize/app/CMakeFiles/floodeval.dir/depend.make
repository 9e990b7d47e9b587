# Empty dependencies file for floodeval.
# This may be replaced when dependencies are built.
