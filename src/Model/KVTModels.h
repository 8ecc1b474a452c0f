#pragma once

// Every server model class.
#include "Model/KVTAccountStatus.h"
#include "Model/KVTBrandGroups.h"
#include "Model/KVTCardDetails.h"
#include "Model/KVTDepartments.h"
#include "Model/KVTDrillDown.h"
#include "Model/KVTEnsemble.h"
#include "Model/KVTPageLayout.h"
#include "Model/KVTPaymentSummary.h"
#include "Model/KVTProductDetail.h"
#include "Model/KVTProductGrid.h"
#include "Model/KVTSuggestiveSearch.h"
#include "Model/KvtFavorite.h"
