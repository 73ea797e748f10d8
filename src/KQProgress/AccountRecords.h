// The signed-in user and the session a sign-in gives, with their JSON form: {"token": text,
// "user": {"id": text, "email": text}}; every member required, others ignored.
#pragma once

#include "Foundation/HeaderText.h"
#include "Foundation/JsonRead.h"

#include <QString>

namespace kqprogress {

struct AccountUser {
    QString id;
    QString email;

    bool operator==(const AccountUser &) const = default;
};

struct AuthResult {
    QString token;
    AccountUser user;

    bool operator==(const AuthResult &) const = default;
};

template <class Io> void jsonFields(Io &io, AccountUser &r) {
    io.required("id", r.id);
    io.required("email", r.email);
}

template <class Io> void jsonFields(Io &io, AuthResult &r) {
    io.required("token", r.token);
    foundation::header::check(io, "token", r.token, foundation::header::kToken68);
    io.required("user", r.user);
}

} // namespace kqprogress
