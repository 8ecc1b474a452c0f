// The account answers on arbitrary bytes: the body reader and every record
// never crash, and a record exists only for an object with a Boolean "success".

#include <cstddef>
#include <cstdint>

#include "Features/Account/KVTAccountRecords.h"

namespace {
template <typename Record>
void check(const platform::Value& json) {
    auto record = Record::fromJSON(json);
    if (record && !(json.isDictionary() && json.objectForKey("success").isBool())) __builtin_trap();
    if (record) (void)record->errorMessage();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Value json = kvtParseAnswerBody(platform::Bytes(data, data + size));
    check<KVTUser>(json);
    check<KVTCreateAccount>(json);
    check<KVTChangePassword>(json);
    check<KVTForgotPassword>(json);
    check<KVTEmailPassword>(json);
    return 0;
}
