#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

// Shared objects, looked up by type. Entries are declared in a fixed order; an entry is either an instance
// owned elsewhere (start-up objects) or created on first use by its factory, which may look up entries
// declared before it. Created entries are destroyed by the registry, newest first.
class Registry {
public:
    Registry() = default;
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    template <typename T> void provide(T& instance, QString name) {
        _add(typeid(T), std::move(name), [&instance](Registry&) -> Holder { return Holder{&instance, nullptr}; });
    }

    template <typename T> void provideLazy(std::function<std::unique_ptr<T>(Registry&)> factory, QString name) {
        _add(typeid(T), std::move(name), [factory = std::move(factory)](Registry& registry) -> Holder {
            std::unique_ptr<T> created = factory(registry);
            T* raw = created.get();
            return Holder{raw, [owned = std::shared_ptr<T>(std::move(created))]() mutable { owned.reset(); }};
        });
    }

    template <typename T> T& get() { return *static_cast<T*>(_get(typeid(T))); }

    template <typename T> bool contains() const { return _find(typeid(T)) != nullptr; }

    // Names of the entries in declaration order, and of those created so far in creation order.
    QStringList declared() const;
    QStringList created() const { return _created; }

private:
    struct Holder {
        void* instance = nullptr;
        std::function<void()> destroy; // empty for instances owned elsewhere
    };
    struct Entry {
        std::type_index type;
        QString name;
        std::function<Holder(Registry&)> make;
        Holder holder;
        bool made = false;
        bool making = false;
    };

    void _add(std::type_index type, QString name, std::function<Holder(Registry&)> make);
    void* _get(std::type_index type);
    const Entry* _find(std::type_index type) const;

    std::vector<Entry> _entries;
    std::vector<std::size_t> _creationOrder;
    QStringList _created;
};
