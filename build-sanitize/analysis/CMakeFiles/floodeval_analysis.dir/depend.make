# Empty dependencies file for floodeval_analysis.
# This may be replaced when dependencies are built.
