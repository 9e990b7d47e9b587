# Empty dependencies file for floodeval_recordio.
# This may be replaced when dependencies are built.
