#include "process/signer_win.h"

#include <windows.h>
// wintrust.h needs the types of windows.h first.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include "process/signer_match.h"

namespace zh {
namespace {

// The verification state lives until the provider is told to close it, on
// every path, whatever the verification returned.
class TrustCheck {
 public:
  TrustCheck(const std::wstring& path, HANDLE handle) {
    file_.cbStruct = sizeof(file_);
    file_.pcwszFilePath = path.c_str();
    file_.hFile = handle;  // when given, the bytes checked are that handle's
    data_.cbStruct = sizeof(data_);
    data_.dwUIChoice = WTD_UI_NONE;
    data_.fdwRevocationChecks = WTD_REVOKE_NONE;
    data_.dwUnionChoice = WTD_CHOICE_FILE;
    data_.pFile = &file_;
    data_.dwStateAction = WTD_STATEACTION_VERIFY;
    data_.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_SAFER_FLAG;
    status_ = WinVerifyTrust(nullptr, &action_, &data_);
  }
  ~TrustCheck() {
    data_.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(nullptr, &action_, &data_);
  }
  TrustCheck(const TrustCheck&) = delete;
  TrustCheck& operator=(const TrustCheck&) = delete;

  bool Verified() const { return status_ == ERROR_SUCCESS; }
  HANDLE State() const { return data_.hWVTStateData; }

 private:
  GUID action_ = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_FILE_INFO file_{};
  WINTRUST_DATA data_{};
  LONG status_ = -1;
};

// Wine's WinVerifyTrust accepts a chain that ends in an untrusted root, while
// its chain policy refuses it as Windows does; asking the policy as well keeps
// the check equally strict on both.
bool ChainTrusted(PCCERT_CHAIN_CONTEXT chain) {
  if (!chain) return false;
  CERT_CHAIN_POLICY_PARA para{};
  para.cbSize = sizeof(para);
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof(status);
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_AUTHENTICODE, chain, &para, &status))
    return false;
  return status.dwError == ERROR_SUCCESS;
}

}  // namespace

std::wstring SignerName(const std::wstring& path, HANDLE file) {
  TrustCheck check(path, file);
  if (!check.Verified()) return {};
  CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(check.State());
  if (!provider) return {};
  CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
  if (!signer || !ChainTrusted(signer->pChainContext)) return {};
  CRYPT_PROVIDER_CERT* cert = WTHelperGetProvCertFromChain(signer, 0);
  if (!cert || !cert->pCert) return {};
  wchar_t name[400] = {};
  if (CertGetNameStringW(cert->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 400) <= 1)
    return {};
  return name;
}

bool SignedByPublisher(const std::wstring& path, HANDLE file) {
  return PublisherAccepted(SignerName(path, file), PublisherName());
}

}  // namespace zh
