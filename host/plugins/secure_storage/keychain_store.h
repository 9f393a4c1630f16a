#pragma once

#include <QString>
#include <functional>
#include <optional>

// The part of the secure-storage plug-in that needs QtKeychain, built as a module of its own
// (data/plugins/keychain_store) so that the program loads neither QtKeychain before main() nor the Secret Service
// client on the UI thread. Both sides are built together by the same compiler, so the interface is plain C++; the
// module stays loaded until the process ends.
//
// The entry point is called once, on the plug-in's loading thread; after it has returned, the store is used, and
// answers, on the UI thread only.
namespace host::keychain {

struct Answer {
    QString failure;              // empty on success, else "unavailable", "access-denied" or "keychain-error"
    QString message;              // why it failed
    std::optional<QString> value; // a read's value; nothing for a key that is not stored
};

using Done = std::function<void(Answer)>;

class Store {
public:
    virtual ~Store() = default;
    virtual void read(const QString& key, Done done) = 0;
    virtual void write(const QString& key, const QString& value, Done done) = 0;
    // Deleting a key that is not stored is not a failure.
    virtual void remove(const QString& key, Done done) = 0;
};

// The module's one exported symbol: returns the store, which lives as long as the module.
inline constexpr const char* kStoreSymbol = "quorvane_keychain_store";
using StoreEntry = Store* (*)();

} // namespace host::keychain
