// Model objects built from any answer, as the fetches build them: the GET
// client's response value for the catalogue, the API client's tree for the
// account status. Reading them back and copying them must hold too.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Foundation/URLConnection.h"
#include "Model/KVTModels.h"
#include "Platform/Core/ValueJson.h"

namespace {
template <class M>
void build(const platform::Value& answer) {
    auto model = M::modelObjectWithDictionary(answer);
    platform::Value back = model->dictionaryRepresentation();
    (void)M::modelObjectWithDictionary(back);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Value answer = URLConnection::getDictionary(platform::Bytes(data, data + size));
    build<KVTPageLayout>(answer);
    build<KVTProductGrid>(answer);
    build<KVTProductDetail>(answer);
    build<KVTEnsemble>(answer);
    build<KVTDrillDown>(answer);
    build<KVTSuggestiveSearch>(answer);
    auto page = KVTPageLayout::modelObjectWithDictionary(answer);
    (void)page->isSearchGrid();
    (void)page->getProducts();
    (void)page->getNextSkip();

    auto json = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json.is_discarded()) build<KVTAccountStatus>(platform::fromJson(json));
    return 0;
}
