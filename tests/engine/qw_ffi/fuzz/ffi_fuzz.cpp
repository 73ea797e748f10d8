// libFuzzer target: every text and byte input of the C interface's readers and pack opening.
// The first byte picks the function, the rest is its input.
#include "qw_ffi.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t which = data[0] % 7;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    qw_status st{};
    switch (which) {
    case 0: {
        static const std::uint8_t key[32] = {1, 2, 3};
        qw_buf_free(qw_open_pack(key, sizeof key, data + 1, size - 1, data, size / 2, &st));
        break;
    }
    case 1:
        qw_config_free(qw_config_resolve(text.c_str(), text.c_str(), &st));
        break;
    case 2:
        qw_stage_of_stat(text.c_str(), &st);
        break;
    case 3:
        qw_buf_free(qw_merge_attempts_json(text.c_str(), text.c_str(), &st));
        break;
    case 4:
        qw_buf_free(qw_validate_remote_config(text.c_str(), &st));
        break;
    case 5: {
        // Event texts into one long-lived session, made again once it has ended.
        static qw_config *config = qw_config_bundled();
        static qw_session *session = nullptr;
        if (session == nullptr || qw_session_finished(session)) {
            qw_session_free(session);
            qw_status made{};
            session = qw_session_new(
                config,
                R"({"lessonKey":"f","skill":"vocab","items":[{"itemRef":"a","en":"Xin chào","vi":"chào"},)"
                R"({"itemRef":"b","en":"a pear","vi":"quả lê"}]})",
                "", 100, "fuzz", 3, 0, &made);
            qw_buf_free(made.message);
        }
        qw_buf_free(qw_session_send(session, text.c_str(), static_cast<double>(size), &st));
        break;
    }
    default: {
        // The same text as lesson and memory document.
        qw_config *config = qw_config_bundled();
        qw_session_free(qw_session_new(config, text.c_str(), text.c_str(), 0, "fuzz", 1, 0, &st));
        qw_config_free(config);
        break;
    }
    }
    if (st.code < 0 || st.code > 4)
        __builtin_trap();
    qw_buf_free(st.message);
    return 0;
}
