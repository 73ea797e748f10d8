#pragma once
// The engine's operations that need no handle. Those that can fail throw CoreFailure: with the
// engine's CoreError, or with none for an unexpected engine failure.

#include "QWCore/Records.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qwcore {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

// The engine's version text ("0.3.0").
std::string coreVersion();

// Both attempt logs (JSON arrays of attempt records) merged: every record once, the greater JSON
// text winning for one device, item, step and time; ordered by time. Json error when either
// text cannot be read.
std::string mergeAttemptsJson(const std::string &a, const std::string &b);

// Opens a pack container ("QWE1", "QWC1", plain JSON, or a combined AES-GCM box) with a 32-byte
// key; aad authenticates the framed forms. Crypto error for a wrong key length, a short
// container or one that fails authentication.
Bytes openPack(ByteSpan key, ByteSpan data, ByteSpan aad);

// Seals as "QWC1" (ChaCha20-Poly1305, fresh nonce) authenticated with aad, the pack's logical
// path. Crypto error for a key that is not 32 bytes or when no random bytes are available.
Bytes sealPack(ByteSpan key, ByteSpan plaintext, ByteSpan aad);

// The mastery stage 0..5 of one item-memory record (older or newer form); a manual stage wins.
// Json error when the text cannot be read.
MasteryStage stageOfStat(const std::string &statJson);

// Checks a downloaded study configuration against the built-in one; returns the accepted
// document's configVersion. Config error, with the reason as detail, when it is refused.
std::string validateRemoteConfig(const std::string &json);

} // namespace qwcore
