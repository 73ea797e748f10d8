/* The study engine's C interface. Records cross it as UTF-8 JSON text.
 *
 * Text arguments are NUL-terminated UTF-8; NULL stands for an absent optional text (a NULL
 * required text fails with code 1). Byte arguments are pointer and length; a NULL pointer is
 * read as no bytes. A function that can fail takes `qw_status *st` last and returns an empty
 * buffer (or NULL) on failure. No C++ exception leaves the library. */
#ifndef QW_FFI_H
#define QW_FFI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define QW_API __attribute__((visibility("default")))
#else
#define QW_API
#endif

typedef struct qw_config qw_config;   /* resolved configuration: immutable, reference counted */
typedef struct qw_session qw_session; /* one study session: every call takes its lock */

typedef struct {
    uint8_t *data;
    size_t len;
} qw_buf; /* owned by the caller once returned */
QW_API void qw_buf_free(qw_buf buf);

typedef struct {
    int32_t code;
    qw_buf message;
} qw_status;
/* code: 0 ok, 1 json, 2 config, 3 crypto (the three kinds of CoreError), 4 internal failure.
   message: the error's text form ("json: ...", "config: ...", "crypto: ..."), empty on success.
   The caller zero-initialises the struct and frees message with qw_buf_free. */

QW_API uint32_t qw_abi_version(void); /* 1; the binding checks it once */

QW_API qw_config *qw_config_bundled(void);
QW_API qw_config *qw_config_resolve(const char *remote_json /* NULL: none */,
                                    const char *overrides_json, qw_status *st);
QW_API qw_config *qw_config_clone(const qw_config *c); /* another reference */
QW_API void qw_config_free(qw_config *c);
QW_API qw_buf qw_config_config_json(const qw_config *c);
QW_API uint64_t qw_config_fingerprint(const qw_config *c);
QW_API qw_buf qw_config_prefs_json(const qw_config *c);
QW_API qw_buf qw_config_version(const qw_config *c);
QW_API qw_buf qw_config_warnings(const qw_config *c); /* JSON array of texts */

/* A device text that is not UTF-8 fails with code 1: every record carries it. */
QW_API qw_session *qw_session_new(const qw_config *c, const char *lesson_json,
                                  const char *memory_json, double baseline_cpm, const char *device,
                                  uint64_t seed, double now_ms, qw_status *st);
QW_API qw_session *qw_session_clone(qw_session *s);
QW_API void qw_session_free(qw_session *s);
QW_API qw_buf qw_session_attempts(qw_session *s); /* JSON array of AttemptRecord */
QW_API double qw_session_baseline_cpm(qw_session *s);
QW_API qw_buf qw_session_bilingual_rows(qw_session *s); /* JSON array of arrays of CharCell */
QW_API qw_buf qw_session_config_version(qw_session *s);
QW_API int qw_session_finished(qw_session *s);          /* 0 or 1 */
QW_API qw_buf qw_session_initial_output(qw_session *s); /* StepTransitionOutput */
QW_API qw_buf qw_session_memory_json(qw_session *s);
/* JSON array of the AttemptRecords of the turn being typed, at any time: at one that is not a
   finite number each record carries the time of its last key. */
QW_API qw_buf qw_session_pending_attempts(qw_session *s, double now_ms);
/* An unreadable event, or a time (here and in qw_session_new) that is not a finite number,
   fails with code 1 and leaves the session as it was. */
QW_API qw_buf qw_session_send(qw_session *s, const char *event_json, double now_ms, qw_status *st);
QW_API qw_buf qw_session_snapshot(qw_session *s); /* StepSnapshot */

QW_API qw_buf qw_core_version(void);
QW_API uint8_t qw_stage_of_stat(const char *stat_json, qw_status *st);
QW_API qw_buf qw_merge_attempts_json(const char *a, const char *b, qw_status *st);
QW_API qw_buf qw_validate_remote_config(const char *json, qw_status *st);
QW_API qw_buf qw_open_pack(const uint8_t *key, size_t key_len, const uint8_t *data, size_t data_len,
                           const uint8_t *aad, size_t aad_len, qw_status *st);
QW_API qw_buf qw_seal_pack(const uint8_t *key, size_t key_len, const uint8_t *plain,
                           size_t plain_len, const uint8_t *aad, size_t aad_len, qw_status *st);

#ifdef __cplusplus
}
#endif

#endif /* QW_FFI_H */
