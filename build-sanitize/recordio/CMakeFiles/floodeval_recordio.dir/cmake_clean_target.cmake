file(REMOVE_RECURSE
  "libfloodeval_recordio.a"
)
