// The text the installer reports as "sdk_id" when this library is installed.
extern "C" {
__declspec(dllexport) const char* k1 = "zh-test-sdk-7f3a";
}
