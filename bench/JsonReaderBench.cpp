// Our string-scalar JSON reader against RapidJSON's DOM (default flags, and
// validating UTF-8 as ours does), nlohmann::json and simdjson's DOM: each
// parses the same bytes and then walks the whole tree, reading every number
// as a double (and as an integer where it is one), summing the length of
// every string and member name, and counting every value and member.
//
// Our tree holds numbers as their text: the walk reads every string that
// starts like a number as a number (quoted digits included, which only adds
// to our side's work).

#include <rapidjson/document.h>
#include <simdjson.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "BenchSupport.h"
#include "Foundation/KVTJSON.h"

namespace {

struct Walk {
    std::uint64_t values = 0;  // values and members: equal across readers
    std::uint64_t bytes = 0;
    std::int64_t integers = 0;
    double sum = 0;
    std::uint64_t result() {
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(integers);
        benchmark::DoNotOptimize(sum);
        return values;
    }
};

void walkOurs(const platform::Value& v, Walk& w) {
    ++w.values;
    switch (v.type()) {
    case platform::Value::Type::Dictionary:
        v.forEachEntry([&](std::string_view key, const platform::Value& member) {
            ++w.values;
            w.bytes += key.size();
            walkOurs(member, w);
        });
        break;
    case platform::Value::Type::Array: v.forEachItem([&](const platform::Value& item) { walkOurs(item, w); }); break;
    default: {
        std::string_view text = v.stringView();
        if (!text.empty() && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) {
            w.sum += v.doubleValue();
            auto has = [&](char c) { return std::memchr(text.data(), c, text.size()) != nullptr; };
            if (!has('.') && !has('e') && !has('E')) w.integers += v.integerValue();
        } else {
            w.bytes += text.size();
        }
    }
    }
}

template <class V>
void walkRapid(const V& v, Walk& w) {
    ++w.values;
    if (v.IsObject()) {
        for (const auto& m : v.GetObject()) {
            ++w.values;
            w.bytes += m.name.GetStringLength();
            walkRapid(m.value, w);
        }
    } else if (v.IsArray()) {
        for (const auto& item : v.GetArray()) walkRapid(item, w);
    } else if (v.IsString()) {
        w.bytes += v.GetStringLength();
    } else if (v.IsNumber()) {
        w.sum += v.GetDouble();
        if (v.IsInt64()) w.integers += v.GetInt64();
    }
}

void walkNlohmann(const nlohmann::json& v, Walk& w) {
    ++w.values;
    if (v.is_object()) {
        for (const auto& [key, member] : v.items()) {
            ++w.values;
            w.bytes += key.size();
            walkNlohmann(member, w);
        }
    } else if (v.is_array()) {
        for (const auto& item : v) walkNlohmann(item, w);
    } else if (v.is_string()) {
        w.bytes += v.get_ref<const std::string&>().size();
    } else if (v.is_number()) {
        w.sum += v.get<double>();
        if (v.is_number_integer()) w.integers += v.get<std::int64_t>();
    }
}

void walkSimd(simdjson::dom::element v, Walk& w) {
    ++w.values;
    using T = simdjson::dom::element_type;
    switch (v.type()) {
    case T::OBJECT: {
        simdjson::dom::object object = v.get_object().value_unsafe();
        for (auto member : object) {
            ++w.values;
            w.bytes += member.key.size();
            walkSimd(member.value, w);
        }
        break;
    }
    case T::ARRAY: {
        simdjson::dom::array array = v.get_array().value_unsafe();
        for (auto item : array) walkSimd(item, w);
        break;
    }
    case T::STRING: w.bytes += v.get_string().value_unsafe().size(); break;
    case T::INT64:
        w.sum += v.get_double().value_unsafe();
        w.integers += v.get_int64().value_unsafe();
        break;
    case T::UINT64:
        w.sum += v.get_double().value_unsafe();
        w.integers += static_cast<std::int64_t>(v.get_uint64().value_unsafe());
        break;
    case T::DOUBLE: w.sum += v.get_double().value_unsafe(); break;
    default: break;
    }
}

} // namespace

int main(int argc, char** argv) {
    kvtbench::Comparison comparison("json", "KVTJSONValue");
    std::vector<std::unique_ptr<std::string>> inputs;
    std::vector<std::unique_ptr<simdjson::padded_string>> padded;
    // simdjson reuses its parser's memory from one document to the next, as it is meant to be used.
    simdjson::dom::parser simdParser;
    for (const char* file : {"twitter.json", "citm_catalog.json", "canada.json"}) {
        auto path = kvtbench::dataDir() / file;
        auto text = kvtbench::readFile(path);
        if (!text) {
            std::printf("%s not found: its benchmarks are skipped\n", path.string().c_str());
            continue;
        }
        // Each file as it is, and ten copies in one array: the time per byte
        // must not grow with the size of the answer.
        for (int copies : {1, 10}) {
            std::string name = copies == 1 ? std::string(file) : std::string(file) + "-x" + std::to_string(copies);
            inputs.push_back(std::make_unique<std::string>(copies == 1 ? std::move(*text)
                                                                       : kvtbench::jsonCopies(*inputs.back(), copies)));
            padded.push_back(std::make_unique<simdjson::padded_string>(*inputs.back()));
            const std::string* t = inputs.back().get();
            const simdjson::padded_string* p = padded.back().get();
            auto ours = [t] {
                platform::Value tree = KVTJSONValue(*t);
                Walk w;
                if (!tree.isNil()) walkOurs(tree, w);
                return w.result();
            };
            comparison.add("KVTJSONValue", name, t->size(), ours);
            if (copies == 1) comparison.add("KVTJSONValue", name, t->size(), ours, kvtbench::Heap::GlibcDefault);
            comparison.add("RapidJSON", name, t->size(), [t] {
                rapidjson::Document document;
                document.Parse(t->data(), t->size());
                Walk w;
                if (!document.HasParseError()) walkRapid(document, w);
                return w.result();
            });
            comparison.add("RapidJSON-utf8", name, t->size(), [t] {
                rapidjson::Document document;
                document.Parse<rapidjson::kParseValidateEncodingFlag>(t->data(), t->size());
                Walk w;
                if (!document.HasParseError()) walkRapid(document, w);
                return w.result();
            });
            // The slowest peer only on the files themselves: it would make the run long.
            if (copies == 1)
                comparison.add("nlohmann", name, t->size(), [t] {
                    auto document = nlohmann::json::parse(*t, nullptr, false);
                    Walk w;
                    if (!document.is_discarded()) walkNlohmann(document, w);
                    return w.result();
                });
            comparison.add("simdjson", name, t->size(), [p, &simdParser] {
                simdjson::dom::element root;
                Walk w;
                if (!simdParser.parse(*p).get(root)) walkSimd(root, w);
                return w.result();
            });
        }
    }
    if (inputs.empty()) {
        std::printf("no input files in %s (set KVT_BENCH_DATA): nothing to measure\n", kvtbench::dataDir().string().c_str());
        return 0;
    }
    return comparison.run(argc, argv);
}
