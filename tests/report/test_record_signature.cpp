// Signed records checked both ways: by Vantor and by OpenSSH's ssh-keygen, which anyone has. A
// forger who changes the content and computes the checksum anew, who signs it with a key of his
// own, or who takes the signature away, is caught by both. The keys: which ones may sign, and
// that OpenSSH takes the files Vantor makes and Vantor the files OpenSSH makes.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "report/erasure_report.h"
#include "report/record_signature.h"
#include "support/drive_fixtures.h"
#include "support/fixtures.h"

namespace vantor::report {
namespace {

using testing::Shell;
using testing::ShellQuoted;
using testing::TempDir;

bool HaveSshKeygen() { return Shell("command -v ssh-keygen >/dev/null") == 0; }

std::string ReadAll(const std::string& path) {
    const testing::Bytes bytes = testing::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// ssh-keygen's verdict on `json` and its signature beside it, for the principal `name`.
int SshVerify(const std::string& allowed, const std::string& name, const std::string& json) {
    return Shell("ssh-keygen -Y verify -f " + ShellQuoted(allowed) + " -I " + ShellQuoted(name) + " -n " +
                 kSignatureNamespace + " -s " + ShellQuoted(SignatureFile(json)) + " < " + ShellQuoted(json) +
                 " >/dev/null 2>&1");
}

ErasureRecord SmallRecord() {
    ErasureRecord record;
    record.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    record.Method = "Pseudorandom data";
    record.Passes = 1;
    record.Fields.Operator = "Jürgen Weiß";
    TShredReport item;
    item.Path = "/srv/contract.pdf";
    item.Kind = platform::EntryKind::Regular;
    item.Outcome = soFailed;
    item.Named = true;
    record.Items = {item};
    return record;
}

SigningKey MakeKey(const TempDir& dir, const std::string& name) {
    SigningKey key;
    std::string error;
    EXPECT_TRUE(MakeSigningKey(dir / name, name + "@acme.example", key, error)) << error;
    return key;
}

TEST(RecordSignature, SignedRecordPassesBothCheckersAndEveryForgeryFailsBoth) {
    if (!testing::IsRoot()) GTEST_SKIP() << "only root makes signing keys";
    if (!HaveSshKeygen()) GTEST_SKIP() << "ssh-keygen (openssh-client) is not installed";
    TempDir dir;
    const SigningKey key = MakeKey(dir, "records");
    const SigningKey forger = MakeKey(dir, "forger");
    testing::WriteFileText(dir / "allowed", AllowedSignersLine("records@acme.example", key.Public) + "\n");
    ErasureRecord record = SmallRecord();
    record.Signer = key.Public;
    std::string error;
    ASSERT_TRUE(WriteSignedJson(record, key, dir / "r.json", error)) << error;

    const ChecksumCheck genuine = CheckRecordFile(dir / "r.json");
    EXPECT_EQ(genuine.result, ChecksumCheck::Matches);
    EXPECT_EQ(genuine.signature, ChecksumCheck::Good) << genuine.signatureError;
    EXPECT_EQ(genuine.signer, key.Public);
    EXPECT_EQ(SshVerify(dir / "allowed", "records@acme.example", dir / "r.json"), 0);

    // The forger's five lines: the content changed, the checksum computed anew over it.
    nlohmann::json forged = nlohmann::json::parse(ReadAll(dir / "r.json"));
    forged["fields"]["operator"] = "Mallory";
    forged["items"][0]["outcome"] = "done";
    forged["result"] = "complete";
    forged["sha256"] = RecordChecksum(forged);
    const std::string forgedText = forged.dump(2) + "\n";
    const struct {
        const char* name;
        std::function<void(const std::string& json)> make;  // writes the forgery's files
        ChecksumCheck::Signature expected;
    } forgeries[] = {
        {"the genuine signature kept",
         [&](const std::string& json) {
             testing::WriteFileText(json, forgedText);
             testing::WriteFileText(SignatureFile(json), ReadAll(SignatureFile(dir / "r.json")));
         },
         ChecksumCheck::Bad},
        {"signed anew with the forger's own key",
         [&](const std::string& json) {
             testing::WriteFileText(json, forgedText);
             testing::WriteFileText(SignatureFile(json), SignMessage(forger, forgedText));
         },
         ChecksumCheck::OtherSigner},
        {"the signature taken away", [&](const std::string& json) { testing::WriteFileText(json, forgedText); },
         ChecksumCheck::Missing},
    };
    for (const auto& forgery : forgeries) {
        SCOPED_TRACE(forgery.name);
        TempDir folder;
        forgery.make(folder / "f.json");
        const ChecksumCheck check = CheckRecordFile(folder / "f.json");
        EXPECT_EQ(check.result, ChecksumCheck::Matches) << "the forger's checksum is right; only the signature tells";
        EXPECT_EQ(check.signature, forgery.expected) << check.signatureError;
        EXPECT_NE(SshVerify(dir / "allowed", "records@acme.example", folder / "f.json"), 0);
    }
}

// Written by OpenSSH, read by Vantor, and the other way round: the key files and the signatures
// are OpenSSH's own formats, not look-alikes.
TEST(RecordSignature, OpenSshAndVantorReadEachOthersKeysAndSignatures) {
    if (!testing::IsRoot()) GTEST_SKIP() << "only root makes signing keys";
    if (!HaveSshKeygen()) GTEST_SKIP() << "ssh-keygen (openssh-client) is not installed";
    TempDir dir;
    const SigningKey made = MakeKey(dir, "vantor");
    EXPECT_EQ(testing::ModeOf(dir / "vantor") & 07777, 0600u);
    EXPECT_EQ(testing::StatOf(dir / "vantor").st_uid, 0u);
    // OpenSSH derives the same public key from the private file Vantor wrote.
    ASSERT_EQ(Shell("ssh-keygen -y -f " + ShellQuoted(dir / "vantor") + " > " + ShellQuoted(dir / "derived.pub")), 0);
    EXPECT_EQ(ReadAll(dir / "derived.pub"), ReadAll(dir / "vantor.pub"));

    // The organisation's own key, made by OpenSSH, signs for Vantor; OpenSSH signs with Vantor's.
    ASSERT_EQ(Shell("ssh-keygen -q -t ed25519 -N '' -C own@acme.example -f " + ShellQuoted(dir / "own")), 0);
    for (const char* name : {"own", "vantor"}) {
        SCOPED_TRACE(name);
        SigningKey key;
        std::string error;
        ASSERT_TRUE(LoadSigningKey(dir / name, key, error)) << error;
        testing::WriteFileText(dir / "m.json", "{\"type\": \"erasure-record\"}\n");
        testing::WriteFileText(dir / "m.json.sig", SignMessage(key, ReadAll(dir / "m.json")));
        testing::WriteFileText(dir / "allowed", AllowedSignersLine("someone", key.Public) + "\n");
        EXPECT_EQ(SshVerify(dir / "allowed", "someone", dir / "m.json"), 0);

        ::unlink((dir / "m.json.sig").c_str());
        ASSERT_EQ(Shell("ssh-keygen -q -Y sign -n " + std::string(kSignatureNamespace) + " -f " + ShellQuoted(dir / name) +
                        " " + ShellQuoted(dir / "m.json") + " >/dev/null 2>&1"),
                  0);
        PublicKey signer;
        EXPECT_TRUE(VerifyMessage(ReadAll(dir / "m.json"), ReadAll(dir / "m.json.sig"), signer, error)) << error;
        EXPECT_EQ(signer, key.Public);
        EXPECT_FALSE(VerifyMessage(ReadAll(dir / "m.json") + " ", ReadAll(dir / "m.json.sig"), signer, error));
        ::unlink((dir / "m.json.sig").c_str());
        // A signature made for another purpose never passes for a record's.
        ASSERT_EQ(Shell("ssh-keygen -q -Y sign -n file -f " + ShellQuoted(dir / name) + " " + ShellQuoted(dir / "m.json") +
                        " >/dev/null 2>&1"),
                  0);
        EXPECT_FALSE(VerifyMessage(ReadAll(dir / "m.json"), ReadAll(dir / "m.json.sig"), signer, error));
        EXPECT_NE(error.find("\"file\""), std::string::npos) << error;
        ::unlink((dir / "m.json.sig").c_str());
    }
}

// A key anyone but root could read may be copied already: it signs nothing. Nor does a key that
// needs a passphrase nobody is there to type, a key of another type, or a link to a key.
TEST(RecordSignature, KeysThatMustNotSign) {
    if (!testing::IsRoot()) GTEST_SKIP() << "only root makes signing keys and hands them to other owners";
    if (!HaveSshKeygen()) GTEST_SKIP() << "ssh-keygen (openssh-client) is not installed";
    TempDir dir;
    const struct {
        const char* name;
        const char* make;  // a shell command run in the folder, making "key"
        const char* refusal;
    } cases[] = {
        {"readable by its group", "ssh-keygen -q -t ed25519 -N '' -f key && chmod 640 key", "readable by others (mode 0640)"},
        {"another owner", "ssh-keygen -q -t ed25519 -N '' -f key && chown 65534 key", "belongs to uid 65534, not root"},
        {"a passphrase", "ssh-keygen -q -t ed25519 -N secret -f key", "passphrase"},
        {"RSA", "ssh-keygen -q -t rsa -b 2048 -N '' -f key", "only Ed25519"},
        {"a link to a good key", "ssh-keygen -q -t ed25519 -N '' -f good && ln -s good key", "Too many levels"},
        {"no key at all", "echo 'not a key' > key && chmod 600 key", "not an OpenSSH private key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        ASSERT_EQ(Shell("cd " + ShellQuoted(folder.Path()) + " && " + c.make), 0);
        SigningKey key;
        std::string error;
        EXPECT_FALSE(LoadSigningKey(folder / "key", key, error));
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
}

TEST(RecordSignature, MakingAKeyReplacesNothingAndNeedsRoot) {
    if (!testing::IsRoot()) GTEST_SKIP() << "only root makes signing keys";
    for (const char* taken : {"key", "key.pub"}) {
        SCOPED_TRACE(taken);
        TempDir folder;
        testing::WriteFileText(folder / taken, "earlier");
        SigningKey key;
        std::string error;
        EXPECT_FALSE(MakeSigningKey(folder / "key", "x", key, error));
        EXPECT_NE(error.find("exists already"), std::string::npos) << error;
        EXPECT_EQ(testing::ListNames(folder.Path()), std::vector<std::string>{taken});
        EXPECT_EQ(ReadAll(folder / taken), "earlier");
    }

    // Another user: refused, nothing made.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
        SigningKey key;
        std::string error;
        ::_exit(!MakeSigningKey("/tmp/vantor-never-made", "x", key, error) && error.find("only root") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(testing::PathExists("/tmp/vantor-never-made"));
}

// Only lines that let a key sign records vouch for it: ssh-keygen's own rules for namespaces,
// and nothing that Vantor does not check (validity times, certificate authorities).
TEST(AllowedSigners, WhichLinesVouchForRecords) {
    SigningKey key;
    key.Public.key.fill(7);
    const std::string bare = PublicKey{key.Public.key, ""}.Line();
    const struct {
        std::string line;
        bool vouches;
    } cases[] = {
        {"anna@acme.example " + bare, true},
        {AllowedSignersLine("anna@acme.example", key.Public), true},
        {"anna@acme.example namespaces=\"vantor-*\" " + bare, true},
        {"anna@acme.example namespaces=\"git,file\" " + bare, false},
        {"anna@acme.example cert-authority " + bare, false},
        {"anna@acme.example valid-before=\"20300101\" " + bare, false},
        {"# anna@acme.example " + bare, false},
        {"anna@acme.example ssh-ed25519 not-base64", false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        testing::WriteFileText(dir / "allowed", "\n" + c.line + "\n");
        AllowedSigners signers;
        std::string error;
        ASSERT_TRUE(ReadAllowedSigners(dir / "allowed", signers, error)) << error;
        EXPECT_EQ(signers.Find(key.Public).has_value(), c.vouches);
        if (c.vouches) {
            EXPECT_EQ(*signers.Find(key.Public), "anna@acme.example");
        }
    }
}

}  // namespace
}  // namespace vantor::report
