#pragma once

#include "Model/KVTModelObject.h"

// A department of the bread box as a model (the widget keeps departments as
// plain dictionaries; nothing builds this class from an answer).
class KVTDepartments : public KVTModel<KVTDepartments> {
public:
    std::optional<std::string> name;
    std::optional<std::string> type;
    std::optional<std::string> link;
    double productCount = 0;

    static const KVTFieldTable<KVTDepartments>& fields() {
        static const KVTFieldTable<KVTDepartments> table{
            textField("Name", &KVTDepartments::name),
            textField("Type", &KVTDepartments::type),
            textField("Link", &KVTDepartments::link),
            numberField("ProductCount", &KVTDepartments::productCount),
        };
        return table;
    }
};

// A featured link of the bread box as a model; nothing builds it from an answer.
class KVTLinks : public KVTModel<KVTLinks> {
public:
    std::optional<std::string> name;
    std::optional<std::string> type;
    std::optional<std::string> link;
    double productCount = 0;

    static const KVTFieldTable<KVTLinks>& fields() {
        static const KVTFieldTable<KVTLinks> table{
            textField("Name", &KVTLinks::name),
            textField("Type", &KVTLinks::type),
            textField("Link", &KVTLinks::link),
            numberField("ProductCount", &KVTLinks::productCount),
        };
        return table;
    }
};

// A shop-by link of the bread box as a model; nothing builds it from an answer.
class KVTShopByLinks : public KVTModel<KVTShopByLinks> {
public:
    std::optional<std::string> type;
    std::optional<std::string> name;
    std::optional<std::string> link;

    static const KVTFieldTable<KVTShopByLinks>& fields() {
        static const KVTFieldTable<KVTShopByLinks> table{
            textField("Type", &KVTShopByLinks::type),
            textField("Name", &KVTShopByLinks::name),
            textField("Link", &KVTShopByLinks::link),
        };
        return table;
    }
};
