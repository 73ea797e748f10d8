// The pages of the sign-in sheet, in order.
#pragma once

#include "HQXAuthKit/AuthModels.h"

namespace hqxauthkit {

struct HQXAuthFlowStep {
    enum class Kind {
        passkeySavePrompt, // offer to save a passkey for `session`
        methods,
        emailEntry,
        emailCode,
        passwordSignIn,
        passwordRegister,
        forgotPassword,
        resetPassword,
    };

    Kind kind = Kind::methods;
    HQXAuthSession session; // only for passkeySavePrompt

    static HQXAuthFlowStep passkeySavePrompt(HQXAuthSession s) {
        return {Kind::passkeySavePrompt, std::move(s)};
    }
    static HQXAuthFlowStep of(Kind k) { return {k, {}}; }

    bool operator==(const HQXAuthFlowStep &other) const {
        return kind == other.kind && (kind != Kind::passkeySavePrompt || session == other.session);
    }
};

} // namespace hqxauthkit
