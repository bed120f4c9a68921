// Stands in for Hyperscan's header where Hyperscan does not exist (MinGW):
// every call reports an unusable platform, so the deep scan never gets a
// compiled matcher and always takes its plain search. Nothing here runs a
// search; the declarations only let the caller compile unchanged.
#pragma once

extern "C" {

typedef int hs_error_t;
struct hs_database;
struct hs_scratch;
struct hs_stream;
typedef struct hs_database hs_database_t;
typedef struct hs_scratch hs_scratch_t;
typedef struct hs_stream hs_stream_t;
typedef struct hs_compile_error {
  char* message;
  int expression;
} hs_compile_error_t;
struct hs_platform_info;
typedef int (*match_event_handler)(unsigned int id, unsigned long long from,
                                   unsigned long long to, unsigned int flags, void* context);

#define HS_SUCCESS 0
#define HS_ARCH_ERROR (-11)
#define HS_FLAG_SINGLEMATCH 8
#define HS_MODE_STREAM 2

inline hs_error_t hs_valid_platform(void) { return HS_ARCH_ERROR; }
inline hs_error_t hs_compile_multi(const char* const*, const unsigned*, const unsigned*, unsigned,
                                   unsigned, const struct hs_platform_info*, hs_database_t** db,
                                   hs_compile_error_t** error) {
  *db = nullptr;
  *error = nullptr;
  return HS_ARCH_ERROR;
}
inline hs_error_t hs_free_compile_error(hs_compile_error_t*) { return HS_SUCCESS; }
inline hs_error_t hs_free_database(hs_database_t*) { return HS_SUCCESS; }
inline hs_error_t hs_alloc_scratch(const hs_database_t*, hs_scratch_t** scratch) {
  *scratch = nullptr;
  return HS_ARCH_ERROR;
}
inline hs_error_t hs_clone_scratch(const hs_scratch_t*, hs_scratch_t** dest) {
  *dest = nullptr;
  return HS_ARCH_ERROR;
}
inline hs_error_t hs_free_scratch(hs_scratch_t*) { return HS_SUCCESS; }
inline hs_error_t hs_open_stream(const hs_database_t*, unsigned, hs_stream_t** stream) {
  *stream = nullptr;
  return HS_ARCH_ERROR;
}
inline hs_error_t hs_scan_stream(hs_stream_t*, const char*, unsigned, unsigned, hs_scratch_t*,
                                 match_event_handler, void*) {
  return HS_ARCH_ERROR;
}
inline hs_error_t hs_close_stream(hs_stream_t*, hs_scratch_t*, match_event_handler, void*) {
  return HS_SUCCESS;
}

}  // extern "C"
