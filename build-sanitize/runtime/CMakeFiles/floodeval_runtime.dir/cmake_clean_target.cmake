file(REMOVE_RECURSE
  "libfloodeval_runtime.a"
)
