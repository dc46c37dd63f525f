// The SSHSIG container (OpenSSH's PROTOCOL.sshsig) and the OpenSSH key files around nettle's
// Ed25519. Everything here is framing: length-prefixed strings and base64. The signing, the
// check and the hashes are nettle's.

#include "report/record_signature.h"

#include <nettle/base64.h>
#include <nettle/eddsa.h>
#include <nettle/sha2.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fnmatch.h>
#include <fstream>
#include <sstream>

#include "engine/report.h"
#include "platform/platform.h"
#include "report/item_json.h"

namespace vantor::report {

namespace {

// The key type written into every public blob, every signature blob and every allowed-signers
// line, and the only one accepted when reading them.
constexpr const char* kKeyType = "ssh-ed25519";
constexpr const char* kSignatureArmor = "SSH SIGNATURE";
constexpr const char* kPrivateKeyArmor = "OPENSSH PRIVATE KEY";
// sizeof counts the terminating zero byte, 15 in all, and the file format includes that byte.
constexpr char kKeyMagic[] = "openssh-key-v1";  // followed by its terminating zero byte

using Bytes = std::string;

// Big-endian. Example: 0x0102 is written as the bytes 00 00 01 02.
void PutU32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}
// An SSH string: a 32-bit length, then the bytes. Example: "abc" becomes 00 00 00 03 61 62 63.
void PutString(Bytes& out, const Bytes& value) {
    PutU32(out, static_cast<std::uint32_t>(value.size()));
    out += value;
}
Bytes FromArray(const std::uint8_t* data, std::size_t size) { return Bytes(reinterpret_cast<const char*>(data), size); }

// Reads the wire format front to back; any read past the end makes the reader fail for good.
class Reader {
public:
    explicit Reader(const Bytes& bytes) : bytes_(bytes) {}
    bool U32(std::uint32_t& value) {
        if (!Has(4)) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes_[at_++]);
        return true;
    }
    // A length larger than what remains fails the reader without reading anything.
    bool String(Bytes& value) {
        std::uint32_t length = 0;
        if (!U32(length) || !Has(length)) return Fail();
        value = bytes_.substr(at_, length);
        at_ += length;
        return true;
    }
    bool Raw(std::size_t length, Bytes& value) {
        if (!Has(length)) return Fail();
        value = bytes_.substr(at_, length);
        at_ += length;
        return true;
    }
    // True only when no read failed and every byte was consumed. The parsers use it to refuse
    // trailing bytes.
    bool AtEnd() const { return ok_ && at_ == bytes_.size(); }

private:
    // The check is written as "remaining < length" rather than "at_ + length > size". Because at_
    // never passes the end, the subtraction cannot wrap, and a huge 32-bit length cannot overflow
    // the sum.
    bool Has(std::size_t length) {
        if (!ok_ || bytes_.size() - at_ < length) return Fail();
        return true;
    }
    bool Fail() {
        ok_ = false;
        return false;
    }
    // Only a reference is held: the Reader must not outlive the string it reads.
    const Bytes& bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The key's wire form: two strings, the type and the 32 key bytes, 51 bytes in all (4+11+4+32).
// The key line, the fingerprint, the signature and the private key file all use it.
Bytes PublicBlob(const PublicKey& key) {
    Bytes blob;
    PutString(blob, kKeyType);
    PutString(blob, FromArray(key.key.data(), key.key.size()));
    return blob;
}

// Exactly two strings with nothing after them, the type "ssh-ed25519" and a 32-byte key. `key` is
// written only on success, and its comment is never touched.
bool ParsePublicBlob(const Bytes& blob, PublicKey& key) {
    Reader reader(blob);
    Bytes type, raw;
    if (!reader.String(type) || !reader.String(raw) || !reader.AtEnd() || type != kKeyType || raw.size() != 32) return false;
    std::memcpy(key.key.data(), raw.data(), 32);
    return true;
}

// Blanks and line breaks are dropped first, because the armor breaks the base64 into lines.
// BASE64_DECODE_LENGTH is an upper bound, so `out` is cut to the decoded size afterwards. A decode
// that ends in the middle of a group fails in base64_decode_final.
bool Base64Decode(const std::string& text, Bytes& out) {
    std::string compact;
    for (char c : text)
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') compact += c;
    base64_decode_ctx context;
    base64_decode_init(&context);
    out.assign(BASE64_DECODE_LENGTH(compact.size()), '\0');
    std::size_t length = out.size();
    if (base64_decode_update(&context, &length, reinterpret_cast<std::uint8_t*>(out.data()), compact.size(), compact.data()) != 1 ||
        base64_decode_final(&context) != 1)
        return false;
    out.resize(length);
    return true;
}

// Produces a BEGIN line, the base64 text and an END line, each ending in a newline.
std::string Armored(const char* label, const Bytes& blob) {
    const std::string encoded = Base64(blob);
    std::string text = std::string("-----BEGIN ") + label + "-----\n";
    // OpenSSH's own line length for these files.
    for (std::size_t i = 0; i < encoded.size(); i += 70) text += encoded.substr(i, 70) + '\n';
    return text + "-----END " + label + "-----\n";
}

// The first BEGIN marker and the first END marker after the start of the text bound the base64.
// Text before and after them is ignored, and an END that comes before the BEGIN fails.
bool Dearmored(const std::string& text, const char* label, Bytes& blob) {
    const std::string begin = std::string("-----BEGIN ") + label + "-----";
    const std::string end = std::string("-----END ") + label + "-----";
    const std::size_t first = text.find(begin);
    const std::size_t last = text.find(end);
    if (first == std::string::npos || last == std::string::npos || last < first) return false;
    return Base64Decode(text.substr(first + begin.size(), last - first - begin.size()), blob);
}

// The raw 64-byte digest, not hex.
std::string Sha512(const std::string& bytes) {
    sha512_ctx context;
    sha512_init(&context);
    sha512_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::uint8_t digest[SHA512_DIGEST_SIZE];
    sha512_digest(&context, sizeof digest, digest);
    return FromArray(digest, sizeof digest);
}

// What Ed25519 signs: never the message itself, so a signature of a record cannot be replayed
// as a signature of anything else.
Bytes SignedData(const std::string& hashName, const Bytes& hash) {
    // The literal "SSHSIG" preamble carries no length prefix. Then come the namespace, an empty
    // reserved string, the hash name and the hash. SignMessage and VerifyMessage both build it
    // here, so their bytes agree exactly.
    Bytes data = "SSHSIG";
    PutString(data, kSignatureNamespace);
    PutString(data, "");
    PutString(data, hashName);
    PutString(data, hash);
    return data;
}

// Reads in 4096-byte pieces at a growing offset until a read returns no bytes. It appends to
// `text` and does not clear it first.
platform::Status ReadWhole(const platform::File& file, std::string& text) {
    char buffer[4096];
    for (std::uint64_t offset = 0;;) {
        std::size_t got = 0;
        if (const platform::Status status = file.ReadAt(offset, buffer, sizeof buffer, got); !status.ok()) return status;
        if (got == 0) return platform::Status::Ok();
        text.append(buffer, got);
        offset += got;
    }
}

// All twelve permission bits in four digits. Example: 0600 gives "0600", and the buffer holds
// "7777" and its terminating zero.
std::string Octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

// Creates `path` with `mode`, refusing an existing entry of any kind (a link included).
bool CreateNew(const std::string& path, unsigned mode, platform::File& file, std::string& error) {
    // An existing entry gets its own message. Any other failure reads as the system's error text.
    if (const platform::Status status = platform::CreateNewFile(path, mode, file); !status.ok()) {
        error = path + ": " + (status.error == EEXIST ? std::string("exists already; a key is never replaced")
                                                      : SystemErrorText(status.error));
        return false;
    }
    return true;
}

// Writes `bytes` whole and puts them on the device; the error of what failed.
platform::Status WriteAll(platform::File& file, const std::string& bytes) {
    // Loops over short writes. A write that reports zero bytes would loop forever, so it is
    // returned as EIO. Only a whole write is followed by the sync.
    for (std::size_t done = 0; done < bytes.size();) {
        std::size_t wrote = 0;
        if (const platform::Status status = file.WriteAt(done, bytes.data() + done, bytes.size() - done, wrote); !status.ok())
            return status;
        if (wrote == 0) return platform::Status::Error(EIO);
        done += wrote;
    }
    return platform::SyncAll(file.Descriptor());
}

// The unencrypted openssh-key-v1 layout: the magic, cipher "none", KDF "none", empty KDF options,
// one key, its public blob, and the private section. The private section holds two equal check
// words, the type, the public key, the 64 bytes of seed then public key, and the comment, padded
// with 1, 2, 3 and so on up to a multiple of 8.
Bytes PrivateKeyFile(const SigningKey& key) {
    // Only tells a wrong passphrase from a right one, which an unencrypted key has none of.
    std::uint32_t check = 0x5641'4e54;
    // When no random bytes can be had, the fixed value stays; any value serves, as long as both
    // copies are equal.
    if (!platform::SecureRandomBytes(&check, sizeof check).ok()) check = 0x5641'4e54;
    Bytes secret;
    PutU32(secret, check);
    PutU32(secret, check);
    PutString(secret, kKeyType);
    PutString(secret, FromArray(key.Public.key.data(), 32));
    PutString(secret, FromArray(key.Seed.data(), 32) + FromArray(key.Public.key.data(), 32));
    PutString(secret, key.Public.comment);
    // Example: with an empty comment the section is 8+15+36+68+4 = 131 bytes, so the bytes 01 to
    // 05 are added to reach 136.
    for (char pad = 1; secret.size() % 8 != 0; ++pad) secret += pad;
    Bytes blob(kKeyMagic, sizeof kKeyMagic);
    PutString(blob, "none");
    PutString(blob, "none");
    PutString(blob, "");
    PutU32(blob, 1);
    PutString(blob, PublicBlob(key.Public));
    PutString(blob, secret);
    return Armored(kPrivateKeyArmor, blob);
}

// Checks run outside in: the armor and the magic, the outer fields, the cipher, a single Ed25519
// public key, the private section, and finally that the seed derives the public key. `key` may
// hold parts of a key when this returns false, so callers use it only on true.
bool ParsePrivateKey(const std::string& text, SigningKey& key, std::string& error) {
    Bytes blob;
    // The magic is compared with its zero byte. A blob shorter than that compares unequal.
    if (!Dearmored(text, kPrivateKeyArmor, blob) || blob.compare(0, sizeof kKeyMagic, Bytes(kKeyMagic, sizeof kKeyMagic)) != 0) {
        error = "not an OpenSSH private key (ssh-keygen -t ed25519 makes one)";
        return false;
    }
    Reader reader(blob);
    Bytes skip, cipher, kdf, options, publicBlob, secret;
    std::uint32_t count = 0;
    // The result is not checked because the compare above has already proved these bytes are
    // there.
    reader.Raw(sizeof kKeyMagic, skip);
    if (!reader.String(cipher) || !reader.String(kdf) || !reader.String(options) || !reader.U32(count) ||
        !reader.String(publicBlob) || !reader.String(secret)) {
        error = "the key file is damaged";
        return false;
    }
    if (cipher != "none") {
        error = "the key is protected by a passphrase, which an unattended erase cannot type; keep it readable by root "
                "alone instead";
        return false;
    }
    if (count != 1 || !ParsePublicBlob(publicBlob, key.Public)) {
        error = "only Ed25519 keys can sign records";
        return false;
    }
    Reader inner(secret);
    std::uint32_t check1 = 0, check2 = 0;
    Bytes type, pub, pair, comment;
    // Unequal check words would mean a wrong passphrase in an encrypted key. Here, with no cipher,
    // they can only mean damage. The public key in the private section must be the same as the
    // outer one.
    if (!inner.U32(check1) || !inner.U32(check2) || check1 != check2 || !inner.String(type) || type != kKeyType ||
        !inner.String(pub) || !inner.String(pair) || !inner.String(comment) || pair.size() != 64 ||
        pub != FromArray(key.Public.key.data(), 32)) {
        error = "the key file is damaged";
        return false;
    }
    // Only the seed, the first half of the pair, is kept. The public key comes from the outer
    // blob.
    std::memcpy(key.Seed.data(), pair.data(), 32);
    key.Public.comment = comment;
    // The public half must be the one the secret makes, or every signature would fail to check.
    std::array<std::uint8_t, 32> derived{};
    ed25519_sha512_public_key(derived.data(), key.Seed.data());
    if (derived != key.Public.key) {
        error = "the key file is damaged: its halves do not belong together";
        return false;
    }
    return true;
}

// A token of an allowed-signers line: blanks separate, double quotes group.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> tokens;
    std::string current;
    bool quoted = false;
    bool any = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t')) {
            if (any) tokens.push_back(current);
            current.clear();
            any = false;
            continue;
        }
        current += c;
        any = true;
    }
    if (any) tokens.push_back(current);
    return tokens;
}

// Whether the options of an allowed-signers line let its key sign records here. Validity times
// and certificate authorities are left to ssh-keygen: such a line is not trusted by Vantor.
bool OptionsAllowRecords(const std::string& options) {
    // Options are split at commas outside quotes, and the pass at i == size handles the last one.
    // Every option must be "namespaces=", so any other option rejects the line. Each namespaces
    // list needs at least one fnmatch pattern, such as "*", that matches kSignatureNamespace.
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i <= options.size(); ++i) {
        if (i < options.size() && options[i] == '"') quoted = !quoted;
        if (i < options.size() && (quoted || options[i] != ',')) continue;
        const std::string option = options.substr(start, i - start);
        start = i + 1;
        constexpr const char* kNamespaces = "namespaces=";
        if (option.rfind(kNamespaces, 0) != 0) return false;
        std::string list = option.substr(std::strlen(kNamespaces));
        if (list.size() >= 2 && list.front() == '"' && list.back() == '"') list = list.substr(1, list.size() - 2);
        bool matched = false;
        std::stringstream patterns(list);
        for (std::string pattern; std::getline(patterns, pattern, ',');)
            matched = matched || ::fnmatch(pattern.c_str(), kSignatureNamespace, 0) == 0;
        if (!matched) return false;
    }
    return true;
}

}  // namespace

// The form of a .pub file: "ssh-ed25519 <base64 blob>", followed by the comment when there is one.
std::string PublicKey::Line() const {
    std::string line = std::string(kKeyType) + " " + Base64(PublicBlob(*this));
    if (!comment.empty()) line += " " + comment;
    return line;
}

// SHA-256 of the public blob in base64 without padding, the form ssh-keygen shows. The 32-byte
// digest gives 44 characters with one '=', so 43 remain.
std::string PublicKey::Fingerprint() const {
    const Bytes blob = PublicBlob(*this);
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, blob.size(), reinterpret_cast<const std::uint8_t*>(blob.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    std::string text = Base64(FromArray(digest, sizeof digest));
    while (!text.empty() && text.back() == '=') text.pop_back();
    return "SHA256:" + text;
}

// Root only. Both files are refused when either exists, checked up front and again by the
// exclusive create. The private file is written first with mode 0600 and owned by root, then the
// .pub file with mode 0644. On any failure, every file this call created is deleted again.
bool MakeSigningKey(const std::string& path, const std::string& comment, SigningKey& made, std::string& error) {
    if (::geteuid() != 0) {
        error = "only root can make the signing key: it is to be readable by root alone";
        return false;
    }
    const std::string publicPath = path + ".pub";
    for (const std::string& each : {path, publicPath}) {
        if (platform::KindOf(each) != platform::EntryKind::Missing) {
            error = each + ": exists already; a key is never replaced";
            return false;
        }
    }
    if (const platform::Status random = platform::SecureRandomBytes(made.Seed.data(), made.Seed.size()); !random.ok()) {
        error = "no random bytes for the key: " + SystemErrorText(random.error);
        return false;
    }
    ed25519_sha512_public_key(made.Public.key.data(), made.Seed.data());
    made.Public.comment = comment;

    platform::File file;
    bool ok = CreateNew(path, 0600, file, error);
    if (ok) {
        platform::Status status = platform::SetOwnerOf(file.Descriptor(), 0, 0);
        if (status.ok()) status = WriteAll(file, PrivateKeyFile(made));
        if (!status.ok()) {
            error = path + ": " + SystemErrorText(status.error);
            ok = false;
        }
    }
    // The file is open only when CreateNew made it, so a file that existed before is never deleted
    // below.
    const bool privateMade = file.IsOpen();
    (void)file.Close();
    if (ok) {
        platform::File publicFile;
        ok = CreateNew(publicPath, 0644, publicFile, error);
        if (ok) {
            if (const platform::Status status = WriteAll(publicFile, made.Public.Line() + "\n"); !status.ok()) {
                error = publicPath + ": " + SystemErrorText(status.error);
                ok = false;
            }
        }
        const bool publicMade = publicFile.IsOpen();
        (void)publicFile.Close();
        // The public file is deleted only when this call created it.
        if (!ok && publicMade) (void)platform::DeleteFile(publicPath);
    }
    // Half a key pair is no key: the private file goes when its public one could not be made.
    if (!ok && privateMade) (void)platform::DeleteFile(path);
    return ok;
}

// The file is opened first, and its kind, owner and mode are checked on that open descriptor, so
// the checks apply to the very file that is read. It must be a regular file owned by uid 0, with
// no group or other permission bits. `error` must be empty on entry, because any text in it counts
// as a failure.
bool LoadSigningKey(const std::string& path, SigningKey& key, std::string& error) {
    platform::File file;
    if (const platform::Status opened = platform::OpenForReading(path, file); !opened.ok()) {
        error = path + ": " + SystemErrorText(opened.error);
        return false;
    }
    platform::EntryInfo info;
    std::uint32_t owner = 0;
    std::string text;
    if (!platform::StatOf(file.Descriptor(), info).ok() || info.kind != platform::EntryKind::Regular ||
        !platform::OwnerOf(file.Descriptor(), owner).ok()) {
        error = path + ": not a regular file";
    } else if (owner != 0) {
        error = path + ": the key belongs to uid " + std::to_string(owner) + ", not root; it must be readable by root alone";
    } else if ((info.mode & 077) != 0) {
        error = path + ": the key is readable by others (mode " + Octal(info.mode) +
                "); it must be readable by root alone (chmod 600), and a key others could read may be copied already";
    } else if (const platform::Status read = ReadWhole(file, text); !read.ok()) {
        error = path + ": " + SystemErrorText(read.error);
    }
    if (!error.empty()) return false;
    if (ParsePrivateKey(text, key, error)) return true;
    error = path + ": " + error;
    return false;
}

// The message is hashed with SHA-512, and SignedData over that hash is signed with Ed25519. The
// result is wrapped as "SSHSIG", version 1, the public blob, the namespace, an empty reserved
// string, "sha512" and the signature blob (type and 64 bytes), then armored.
std::string SignMessage(const SigningKey& key, const std::string& message) {
    const Bytes data = SignedData("sha512", Sha512(message));
    std::uint8_t signature[ED25519_SIGNATURE_SIZE];
    ed25519_sha512_sign(key.Public.key.data(), key.Seed.data(), data.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                        signature);
    Bytes signatureBlob;
    PutString(signatureBlob, kKeyType);
    PutString(signatureBlob, FromArray(signature, sizeof signature));
    Bytes blob = "SSHSIG";
    PutU32(blob, 1);
    PutString(blob, PublicBlob(key.Public));
    PutString(blob, kSignatureNamespace);
    PutString(blob, "");
    PutString(blob, "sha512");
    PutString(blob, signatureBlob);
    return Armored(kSignatureArmor, blob);
}

// On success, `signer` holds the key found inside the signature. That proves only that the holder
// of that key signed the message: whether the key is allowed is for the caller to check, for
// instance through AllowedSigners::Find. Both sha512 and sha256 are accepted.
bool VerifyMessage(const std::string& message, const std::string& armored, PublicKey& signer, std::string& error) {
    Bytes blob;
    if (!Dearmored(armored, kSignatureArmor, blob)) {
        error = "not an SSH signature";
        return false;
    }
    Reader reader(blob);
    Bytes magic, publicBlob, space, reserved, hashName, signatureBlob;
    std::uint32_t version = 0;
    if (!reader.Raw(6, magic) || magic != "SSHSIG" || !reader.U32(version) || version != 1 || !reader.String(publicBlob) ||
        !reader.String(space) || !reader.String(reserved) || !reader.String(hashName) || !reader.String(signatureBlob) ||
        !reader.AtEnd()) {
        error = "the signature is damaged";
        return false;
    }
    // The namespace is checked before the key, so the message can say what the signature was made
    // for. The name is shown through DisplayPath because it may hold any bytes.
    if (space != kSignatureNamespace) {
        error = "the signature was made for \"" + DisplayPath(space) + "\", not for an erasure record";
        return false;
    }
    if (!ParsePublicBlob(publicBlob, signer)) {
        error = "the signature is not made with an Ed25519 key";
        return false;
    }
    Reader inner(signatureBlob);
    Bytes type, signature;
    if (!inner.String(type) || type != kKeyType || !inner.String(signature) || !inner.AtEnd() ||
        signature.size() != ED25519_SIGNATURE_SIZE) {
        error = "the signature is damaged";
        return false;
    }
    Bytes hash;
    if (hashName == "sha512") {
        hash = Sha512(message);
    } else if (hashName == "sha256") {
        sha256_ctx context;
        sha256_init(&context);
        sha256_update(&context, message.size(), reinterpret_cast<const std::uint8_t*>(message.data()));
        std::uint8_t digest[SHA256_DIGEST_SIZE];
        sha256_digest(&context, sizeof digest, digest);
        hash = FromArray(digest, sizeof digest);
    } else {
        error = "the signature uses an unknown hash (" + DisplayPath(hashName) + ")";
        return false;
    }
    const Bytes data = SignedData(hashName, hash);
    if (ed25519_sha512_verify(signer.key.data(), data.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                              reinterpret_cast<const std::uint8_t*>(signature.data())) != 1) {
        error = "the signature does not match the record: its content was changed after it was signed";
        return false;
    }
    return true;
}

// Returns the principals of the first entry whose key equals `key`, or nothing when no entry does.
std::optional<std::string> AllowedSigners::Find(const PublicKey& key) const {
    for (const Entry& entry : entries)
        if (entry.key == key) return entry.principals;
    return std::nullopt;
}

// Appends to `signers` and does not clear it. A line reads as principals, optional options, then
// the key type and the base64 blob; anything after the blob is ignored. Comment lines, short
// lines, other key types, options that do not allow this namespace and undecodable keys are
// skipped without error. Only a file that cannot be opened fails.
bool ReadAllowedSigners(const std::string& path, AllowedSigners& signers, std::string& error) {
    std::ifstream in(path);
    if (!in.is_open()) {
        // Opening an ifstream does not promise to set errno, so EIO stands in when errno is zero.
        error = path + ": " + SystemErrorText(errno != 0 ? errno : EIO);
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> tokens = Tokens(line);
        // Every token is non-empty, so reading the first character of tokens[0] is always in
        // range.
        if (tokens.size() < 3 || tokens[0][0] == '#') continue;
        // A second token that is not the key type must be the options. Example: `auditors
        // namespaces="*" ssh-ed25519 AAAA` puts the type in the third token.
        const bool withOptions = tokens[1] != kKeyType;
        const std::size_t type = withOptions ? 2 : 1;
        if (tokens.size() <= type + 1 || tokens[type] != kKeyType) continue;
        if (withOptions && !OptionsAllowRecords(tokens[1])) continue;
        Bytes blob;
        AllowedSigners::Entry entry;
        if (!Base64Decode(tokens[type + 1], blob) || !ParsePublicBlob(blob, entry.key)) continue;
        entry.principals = tokens[0];
        signers.entries.push_back(std::move(entry));
    }
    return true;
}

// The comment is left out, and the namespaces option names only this namespace, so
// OptionsAllowRecords accepts the line.
std::string AllowedSignersLine(const std::string& name, const PublicKey& key) {
    PublicKey bare = key;
    bare.comment.clear();
    return name + " namespaces=\"" + kSignatureNamespace + "\" " + bare.Line();
}

}  // namespace vantor::report
