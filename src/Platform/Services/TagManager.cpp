/*
 * Turns data-layer pushes into calls of function-call tag handlers. DataLayer::push merges a push
 * and passes it, with the resulting state, to TagManager::onPush on the pushing thread; onPush
 * matches it against the tags of the open containers and queues the handler calls. openContainer
 * finishes on that same queue, so a container takes part only once its opening has run there, and
 * earlier pushes are not replayed to it. TagManager, TagContainer and DataLayer each guard their
 * own state with a mutex, released before a callback is made.
 */
#include "Platform/Services/TagManager.h"

#include "Platform/Core/Configuration.h"
#include "Platform/Net/URL.h"

namespace platform {

ContainerConfiguration ContainerConfiguration::fromValue(const Value& value) {
    ContainerConfiguration c;
    for (const auto& t : value.objectForKey("tags").asArray()) {
        FunctionCallTag tag;
        tag.name = t.objectForKey("name").asString();
        tag.triggerEvent = t.objectForKey("event").asString();
        for (const auto& p : t.objectForKey("parameters").asArray())
            if (p.isString()) tag.parameterKeys.push_back(p.asString());
        // A tag without a name is dropped, since handlers are looked up by name.
        if (!tag.name.empty()) c.tags.push_back(std::move(tag));
    }
    for (const auto& [k, v] : value.objectForKey("strings").asDictionary())
        if (v.isString()) c.strings.set(k, v);
    return c;
}

TagContainer::TagContainer(std::string containerId, ContainerConfiguration configuration)
    : containerId_(std::move(containerId)), configuration_(std::move(configuration)) {}

std::optional<std::string> TagContainer::stringForKey(const std::string& key) const {
    if (const Value* v = configuration_.strings.find(key)) return v->stringOrNil();
    return std::nullopt;
}

void TagContainer::registerFunctionCallTagHandler(const std::string& tagName,
                                                  std::weak_ptr<FunctionCallTagHandler> handler) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Registering again under the same name replaces the earlier handler. The map holds it
        // weakly, so the caller must keep it alive.
        handlers_[tagName] = std::move(handler);
    }
    if (recorder_)
        recorder_->record("registerFunctionCallTagHandler",
                          Value::dictionary({{"containerId", containerId_}, {"tag", tagName}}));
}

// Null both for a name never registered and for a handler that has since been destroyed. The
// strong pointer returned keeps a live one alive while the caller uses it.
std::shared_ptr<FunctionCallTagHandler> TagContainer::handlerFor(const std::string& tagName) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = handlers_.find(tagName);
    return it == handlers_.end() ? nullptr : it->second.lock();
}

// ---- DataLayer --------------------------------------------------------------

void DataLayer::push(const std::string& key, const Value& value) {
    Dictionary d;
    d.set(key, value);
    push(Value(std::move(d)));
}

// Merges one push into the state. With state {a: 1, b: 2}, pushing {a: null, c: 3} leaves {b: 2,
// c: 3}, while pushes_ keeps the push with its null.
void DataLayer::push(const Value& dictionary) {
    if (!dictionary.isDictionary()) return;
    Value received = dictionary.deepCopy();
    Value after;
    Listener listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [k, v] : received.asDictionary()) {
            if (v.isNilOrNull()) state_.remove(k);
            else state_.set(k, v);
        }
        pushes_.push_back(received);
        after = Value(state_).deepCopy();
        listener = listener_;
    }
    // Called with the mutex released: it is not recursive, so a listener that came back to get(),
    // state() or push() would otherwise deadlock.
    if (listener) listener(received, after);
}

Value DataLayer::get(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* v = state_.find(key);
    return v ? v->deepCopy() : Value();
}

Value DataLayer::state() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Value(state_).deepCopy();
}

std::vector<Value> DataLayer::pushes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pushes_;
}

void DataLayer::setListener(Listener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

// The listener stays. TagManager sets it once, in its constructor, and would hear no more pushes
// after a reset if it were dropped here.
void DataLayer::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.clear();
    pushes_.clear();
}

// ---- TagManager -------------------------------------------------------------

TagManager& TagManager::shared() {
    static TagManager* instance = new TagManager(); // lives for the process
    return *instance;
}

TagManager::TagManager() {
    dataLayer_.setListener([this](const Value& push, const Value& after) { onPush(push, after); });
}

void TagManager::openContainer(const std::string& containerId, OpenType openType,
                               std::optional<double> timeoutSeconds, std::weak_ptr<TagContainerNotifier> notifier) {
    Value details = Value::dictionary(
        {{"containerId", containerId},
         {"openType", openType == OpenType::PreferNonDefault ? "preferNonDefault" : "preferFresh"}});
    if (timeoutSeconds) details.setObject("timeout", *timeoutSeconds);
    recorder_.record("openContainer", details);

    // The configuration is picked now, on the caller's thread, so a setContainerConfiguration made
    // after this call does not affect the queued opening.
    ContainerConfiguration configuration;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        configuration = configuration_ ? *configuration_
                                       : ContainerConfiguration::fromValue(
                                             Configuration::shared().value("services.tagManager.container"));
    }
    queue_.async([this, containerId, configuration = std::move(configuration), notifier]() {
        // Opening an open container again hands out the same one, so its tags
        // never fire twice for one push.
        std::shared_ptr<TagContainer> container;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& c : containers_)
                if (c->containerId() == containerId) container = c;
            if (!container) {
                container = std::make_shared<TagContainer>(containerId, configuration);
                // Set before the container joins the list, so whoever gets it from there can
                // already have registrations recorded.
                container->recorder_ = &recorder_;
                containers_.push_back(container);
            }
        }
        recorder_.record("containerOpened", Value::dictionary({{"containerId", containerId}}));
        // The notifier is held weakly: if it is gone by now, the container is still open and
        // nobody is told.
        if (auto n = notifier.lock()) n->containerAvailable(container);
    });
}

bool TagManager::previewWithURL(const std::string& url) {
    URL u(url);
    bool accepted = false;
    if (u.isValid() && u.host() == "preview" && u.query()) {
        // The added "&" lets one search find "id" in first or later position without matching
        // names that merely end in it. "id=7" becomes "&id=7" and is accepted; "id=" and "id=&x=1"
        // fail for want of a value, and "grid=7" is not found.
        const std::string q = "&" + *u.query();
        auto at = q.find("&id=");
        accepted = at != std::string::npos && at + 4 < q.size() && q[at + 4] != '&';
    }
    recorder_.record("preview", Value::dictionary({{"url", url}, {"accepted", accepted}}));
    return accepted;
}

void TagManager::setContainerConfiguration(std::optional<ContainerConfiguration> configuration) {
    std::lock_guard<std::mutex> lock(mutex_);
    configuration_ = std::move(configuration);
}

std::vector<std::shared_ptr<TagContainer>> TagManager::openContainers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return containers_;
}

void TagManager::onPush(const Value& push, const Value& stateAfter) {
    recorder_.record("push", push);
    // Read from the push itself, not from the merged state: a push without "event" fires nothing,
    // even if an earlier event is still in the state.
    const Value event = push.objectForKey("event");
    if (!event.isString()) return;
    std::vector<std::shared_ptr<TagContainer>> containers = openContainers();
    for (const auto& container : containers) {
        for (const auto& tag : container->configuration().tags) {
            if (tag.triggerEvent != event.asString()) continue;
            Dictionary parameters;
            // Values come from the state after the push, so they may be older than the event.
            // After {total: 5}, a push of {event: "buy"} gives a tag on "buy" that names "total"
            // the value 5. Keys not in the state are left out.
            for (const auto& key : tag.parameterKeys)
                if (const Value* v = stateAfter.asDictionary().find(key)) parameters.set(key, *v);
            // A tag nobody has registered a handler for at the time of the push does nothing.
            auto handler = container->handlerFor(tag.name);
            if (!handler) continue;
            Value params(std::move(parameters));
            recorder_.record("fireFunctionCallTag", Value::dictionary({{"tag", tag.name}, {"parameters", params}}));
            // The task owns a strong pointer, so the handler outlives the wait in the queue even
            // if its owner lets go.
            queue_.async([handler, name = tag.name, params]() { handler->execute(name, params); });
        }
    }
}

void TagManager::waitUntilIdle() { queue_.drain(); }

void TagManager::reset() {
    // Drained first; an opening still queued would otherwise add its container after the list was
    // cleared.
    queue_.drain();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        containers_.clear();
        configuration_.reset();
    }
    dataLayer_.clear();
    recorder_.clear();
}

} // namespace platform
