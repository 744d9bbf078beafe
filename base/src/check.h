// One assertion for broken invariants: it stops the program in every build.
#pragma once

#include <cstdio>
#include <cstdlib>

#define ORVANTA_CHECK(condition)                                                             \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)
