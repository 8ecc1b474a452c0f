#pragma once

#include "Platform/Core/Value.h"

// Client of both servers. Every answer body becomes one response value,
// decided by the body alone.
class URLConnection {
public:
    // nil for an empty body; {"html": text} for a page; the XML or JSON tree;
    // {"data": bytes} for anything else.
    static platform::Value getDictionary(const platform::Bytes& body);
};
