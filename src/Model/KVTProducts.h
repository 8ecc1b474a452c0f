#pragma once

#include "Model/KVTAttribute.h"
#include "Model/KVTCallouts.h"
#include "Model/KVTCategory.h"
#include "Model/KVTFlag.h"
#include "Model/KVTLink.h"
#include "Model/KVTModelObject.h"
#include "Model/KVTPricing.h"
#include "Model/KVTRating.h"

// One product card of a grid, carousel or widget.
class KVTProducts : public KVTModel<KVTProducts> {
public:
    std::optional<std::string> topLine;
    std::shared_ptr<KVTPricing> pricing;
    std::optional<std::string> tagLine;
    std::shared_ptr<KVTImageLink> imageLink; // uri rewritten to the grid image recipe
    std::optional<std::string> identity;     // product id
    std::shared_ptr<KVTRating> rating;
    std::shared_ptr<KVTProductLink> productLink; // source of the slug
    KVTList<std::shared_ptr<KVTCallouts>> callouts;
    KVTList<std::shared_ptr<KVTCategory>> categories;
    std::shared_ptr<KVTAttribute> brand;
    std::shared_ptr<KVTFlag> flag;
    std::optional<std::string> note;
    std::optional<std::string> pacelet; // instalment offer, ready display text
    std::optional<std::string> moreColors;
    // Filled by no answer.
    std::optional<std::string> type;
    std::shared_ptr<KVTSharing> sharing;

    KVTProducts& initWithDictionary(const platform::Value& dict);
    // The second-to-last path component of the product link; "slug" when there is none.
    std::string getSlug() const;

    // Writing back, archiving and copying each cover their own subset of the card.
    static const KVTFieldTable<KVTProducts>& fields() {
        constexpr unsigned kArchivedAndCopied = KVTRead | KVTArchive | KVTCopy;
        static const KVTFieldTable<KVTProducts> table{
            textField("TopLine", &KVTProducts::topLine),
            objectField("Pricing", &KVTProducts::pricing),
            textField("TagLine", &KVTProducts::tagLine),
            objectField("ImageLink", &KVTProducts::imageLink),
            textField("Identity", &KVTProducts::identity),
            objectField("Rating", &KVTProducts::rating),
            objectField("ProductLink", &KVTProducts::productLink).only(kArchivedAndCopied),
            listField("Callouts", &KVTProducts::callouts).only(KVTRead),
            listField("Categories", &KVTProducts::categories).only(KVTRead),
            objectField("Brand", &KVTProducts::brand).only(KVTRead),
            objectField("Flag", &KVTProducts::flag).only(kArchivedAndCopied),
            textField("Note", &KVTProducts::note).only(KVTRead | KVTRepresent | KVTEncode),
            textField("Pacelet", &KVTProducts::pacelet),
            textField("MoreColors", &KVTProducts::moreColors),
            textField("", &KVTProducts::type).only(KVTCopy),
        };
        return table;
    }
};
