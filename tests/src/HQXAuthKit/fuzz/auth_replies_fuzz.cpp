// libFuzzer target: what the sign-in kit reads from the service. The first byte picks the
// reader, the rest is its input.
// - The kit's records (session, user, methods summary, passkey challenge): a text that reads is
//   written; the written text reads again to an equal record.
// - A failed reply's kit code: never empty, never throws.
// - The cookies of a challenge reply (header lines "name: value"): any that are taken form a
//   cookie list that reads back in a challenge record.
#include "Foundation/HeaderText.h"
#include "Foundation/JsonRead.h"
#include "Foundation/JsonWrite.h"
#include "HQXAuthKit/AuthModels.h"
#include "HQXAuthKit/HTTPAuthTransport.h"

#include "support/FuzzBroken.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

using namespace hqxauthkit;

using testsupport::broken;

template <class T> void recordRoundTrip(std::string_view text) {
    const auto record = foundation::json::decodeText<T>(text);
    if (!record)
        return;
    std::string written;
    try {
        written = foundation::json::write(*record).dump();
    } catch (const nlohmann::json::exception &e) {
        broken(e.what(), text, "");
    }
    const auto again = foundation::json::decodeText<T>(written);
    if (!again)
        broken(again.error().text.c_str(), text, written);
    if (!(*again == *record))
        broken("the written record reads as another", text, written);
}

void errorCode(std::string_view input) {
    if (input.size() < 2)
        return;
    const int status = (std::uint8_t(input[0]) << 8) | std::uint8_t(input[1]);
    const QByteArray body(input.data() + 2, qsizetype(input.size() - 2));
    if (HTTPAuthTransport::errorCode(status, body).isEmpty())
        broken("an empty kit code", input, "");
}

void cookies(std::string_view input) {
    HTTPAuthTransport::HeaderList headers;
    const QByteArray all(input.data(), qsizetype(input.size()));
    for (const QByteArray &line : all.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    const auto taken = HTTPAuthTransport::cookiesOf(headers);
    if (!taken)
        return;
    if (!foundation::header::isCookieList(*taken))
        broken("cookies taken that are no cookie list", input, taken->toStdString());
    HQXPasskeyChallenge challenge{*taken, QStringLiteral("c"), QStringLiteral("r"), std::nullopt};
    const std::string written = foundation::json::write(challenge).dump();
    if (!foundation::json::decodeText<HQXPasskeyChallenge>(written))
        broken("a challenge with the cookies taken does not read", input, written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char *>(data) + 1, size - 1);
    switch (data[0] % 6) {
    case 0:
        recordRoundTrip<HQXAuthSession>(input);
        break;
    case 1:
        recordRoundTrip<HQXAuthUser>(input);
        break;
    case 2:
        recordRoundTrip<HQXAuthMethodsSummary>(input);
        break;
    case 3:
        recordRoundTrip<HQXPasskeyChallenge>(input);
        break;
    case 4:
        errorCode(input);
        break;
    default:
        cookies(input);
        break;
    }
    return 0;
}
