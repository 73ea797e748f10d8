#pragma once
// The pages of the application's account sheet, in order; the sign-in presentation shows the
// sign-in sheet for `signIn` and `register_` (its methods page), `forgot` and `code`, and the
// account sheet for `change`.

namespace app {

enum class AuthPage { signIn, register_, forgot, code, change };

} // namespace app
