#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Queues.h"
#include "Platform/Core/Value.h"
#include "Platform/Services/ServiceRecorder.h"

namespace platform {

class TagContainer;

// Told when a container has been opened; called on the tag manager's thread.
class TagContainerNotifier {
public:
    virtual ~TagContainerNotifier() = default;
    virtual void containerAvailable(std::shared_ptr<TagContainer> container) = 0;
};

// Runs a function-call tag; called on the tag manager's thread.
class FunctionCallTagHandler {
public:
    virtual ~FunctionCallTagHandler() = default;
    virtual void execute(const std::string& tagName, const Value& parameters) = 0;
};

// One function-call tag of a container: it fires on every data-layer push
// whose "event" equals the trigger, with the named data-layer values (as they
// stand after that push) as its parameters.
struct FunctionCallTag {
    std::string name;
    std::string triggerEvent;
    std::vector<std::string> parameterKeys;
};

// What a container holds: its function-call tags and its string values.
struct ContainerConfiguration {
    std::vector<FunctionCallTag> tags;
    Dictionary strings;
    // {"tags": [{"name", "event", "parameters": [...]}], "strings": {...}}
    static ContainerConfiguration fromValue(const Value& value);
};

class TagContainer {
public:
    TagContainer(std::string containerId, ContainerConfiguration configuration);

    const std::string& containerId() const { return containerId_; }
    std::optional<std::string> stringForKey(const std::string& key) const;
    void registerFunctionCallTagHandler(const std::string& tagName, std::weak_ptr<FunctionCallTagHandler> handler);
    std::shared_ptr<FunctionCallTagHandler> handlerFor(const std::string& tagName) const;
    const ContainerConfiguration& configuration() const { return configuration_; }

private:
    friend class TagManager;
    std::string containerId_;
    ContainerConfiguration configuration_;
    mutable std::mutex mutex_;
    std::map<std::string, std::weak_ptr<FunctionCallTagHandler>> handlers_;
    ServiceRecorder* recorder_ = nullptr;
};

// The data layer: every push is merged into one state, a null (or nil) value
// removing its key.
class DataLayer {
public:
    void push(const std::string& key, const Value& value);
    void push(const Value& dictionary); // a non-dictionary is ignored

    Value get(const std::string& key) const;
    Value state() const;               // a copy of the merged state
    std::vector<Value> pushes() const; // each push as it was received

private:
    friend class TagManager;
    using Listener = std::function<void(const Value& push, const Value& stateAfter)>;
    void setListener(Listener listener);
    void clear();

    mutable std::mutex mutex_;
    Dictionary state_;
    std::vector<Value> pushes_;
    Listener listener_;
};

// The tag manager: containers, the data layer and preview. Callbacks run on
// its own serial thread.
class TagManager {
public:
    enum class OpenType { PreferNonDefault, PreferFresh };

    static TagManager& shared();

    DataLayer& dataLayer() { return dataLayer_; }

    // Opens the container on the manager's thread, then tells the notifier;
    // a container already open is handed out again.
    // The container's configuration is the one set with
    // setContainerConfiguration, else "services.tagManager.container" of the
    // configuration file.
    void openContainer(const std::string& containerId, OpenType openType, std::optional<double> timeoutSeconds,
                       std::weak_ptr<TagContainerNotifier> notifier);
    // True for a preview address: host "preview" with an "id" query item.
    bool previewWithURL(const std::string& url);

    void setContainerConfiguration(std::optional<ContainerConfiguration> configuration);
    std::vector<std::shared_ptr<TagContainer>> openContainers() const;

    // Waits until every callback queued so far has run (tests, shutdown).
    void waitUntilIdle();
    ServiceRecorder& recorder() { return recorder_; }
    // Forgets containers, data layer and records (tests).
    void reset();

private:
    TagManager();
    void onPush(const Value& push, const Value& stateAfter);

    ServiceRecorder recorder_{"tagmanager"};
    DataLayer dataLayer_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<TagContainer>> containers_;
    std::optional<ContainerConfiguration> configuration_;
    SerialQueue queue_;
};

} // namespace platform
