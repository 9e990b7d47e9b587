file(REMOVE_RECURSE
  "libfloodeval_platform.a"
)
