/*
 * Reads an account status answer and then derives the text for the customer's state.
 */
#include "Model/KVTAccountStatus.h"

KVTAccountStatus& KVTAccountStatus::initWithDictionary(const platform::Value& dict) {
    KVTModel::initWithDictionary(dict);
    // Must follow the base call, which fills custState.
    if (dict.isDictionary()) custStateDescription = decodeCustState();
    return *this;
}

std::string KVTAccountStatus::decodeCustState() const {
    switch (kvtmodel::wholeNumber(custState)) {
    case 2: return "Hot";
    case 1: return "Warm";
    default: return "Cold";
    }
}
