file(REMOVE_RECURSE
  "libfloodeval_analysis.a"
)
