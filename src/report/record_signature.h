#pragma once
// Signed records: an Ed25519 signature over the JSON record, in OpenSSH's signature format
// (SSHSIG), so that anyone can check it with the `ssh-keygen -Y verify` they already have, without
// Vantor. The keys are OpenSSH's own files (an unencrypted "OPENSSH PRIVATE KEY" and its ".pub"
// line), so an organisation can bring its own. The cryptography is nettle's; this file only
// writes and reads the containers around it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantor::report {

// What the signature is for: a signature made for another purpose (a git commit, a file) can never
// pass for a record's.
inline constexpr const char* kSignatureNamespace = "vantor-erasure-record";
// Where the organisation keeps its key and the list of keys it vouches for, by default.
inline constexpr const char* kSystemSigningKey = "/etc/vantor/signing-key";
inline constexpr const char* kSystemAllowedSigners = "/etc/vantor/allowed_signers";

struct PublicKey {
    std::array<std::uint8_t, 32> key{};
    std::string comment;

    // "ssh-ed25519 AAAA... comment", the line of a ".pub" file.
    std::string Line() const;
    // "SHA256:..." as ssh-keygen -l prints it.
    std::string Fingerprint() const;
    bool operator==(const PublicKey& other) const { return key == other.key; }
};

struct SigningKey {
    PublicKey Public;
    std::array<std::uint8_t, 32> Seed{};  // the secret half
};

// Makes a new key at `path` (private, mode 0600) and `path`.pub. Only root may: the key is to be
// readable by root alone. An existing file at either path is never replaced. False with `error`.
bool MakeSigningKey(const std::string& path, const std::string& comment, SigningKey& made, std::string& error);

// Reads the private key at `path`, refusing one that anyone but root could read (another owner,
// any group or other permission), an encrypted one and any type but Ed25519. False with `error`.
bool LoadSigningKey(const std::string& path, SigningKey& key, std::string& error);

// The armored SSHSIG signature of `message` ("-----BEGIN SSH SIGNATURE-----" ...).
std::string SignMessage(const SigningKey& key, const std::string& message);

// Checks an armored signature of `message` made for kSignatureNamespace. On success `signer` is
// the key that made it; false with `error` saying what is wrong.
bool VerifyMessage(const std::string& message, const std::string& armored, PublicKey& signer, std::string& error);

// A file in the format of ssh-keygen's allowed signers ("principals [options] ssh-ed25519 KEY").
// Lines of other key types, certificate authorities and options other than namespaces= are not
// trusted here.
struct AllowedSigners {
    struct Entry {
        std::string principals;
        PublicKey key;
    };
    std::vector<Entry> entries;
    // The principals that vouch for `key` for records, or nothing.
    std::optional<std::string> Find(const PublicKey& key) const;
};
// False with `error` for a file that cannot be read. A line that cannot be understood is skipped.
bool ReadAllowedSigners(const std::string& path, AllowedSigners& signers, std::string& error);
// The line to add for `key` and the principal `name`, limited to records.
std::string AllowedSignersLine(const std::string& name, const PublicKey& key);

}  // namespace vantor::report
