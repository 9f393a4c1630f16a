/*
 * Keeps one entry per type and makes its object on the first look-up. _add() appends an entry with
 * its factory; _get() finds the type, runs the factory and keeps the resulting holder for later
 * look-ups. The order in which factories finish is recorded, and the destructor walks it
 * backwards.
 */
#include "core/registry/registry.h"

Registry::~Registry() {
    // If B's factory looks up A, the order is A, B, so B is destroyed while A still exists.
    for (auto it = _creationOrder.rbegin(); it != _creationOrder.rend(); ++it) {
        auto& holder = _entries[*it].holder;
        if (holder.destroy)
            holder.destroy();
    }
}

void Registry::_add(std::type_index type, QString name, std::function<Holder(Registry&)> make) {
    for (const Entry& e : _entries)
        if (e.type == type)
            throw std::logic_error("Registry: type declared twice: " + name.toStdString());
    _entries.push_back(Entry{type, std::move(name), std::move(make), {}, false, false});
}

const Registry::Entry* Registry::_find(std::type_index type) const {
    for (const Entry& e : _entries)
        if (e.type == type)
            return &e;
    return nullptr;
}

void* Registry::_get(std::type_index type) {
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].type != type)
            continue;
        if (!_entries[i].made) {
            if (_entries[i].making)
                throw std::logic_error("Registry: cycle while creating " + _entries[i].name.toStdString());
            // Marks the factory as running: if A's factory asks for B and B's asks for A, the
            // second request for A finds the mark and throws.
            _entries[i].making = true;
            Holder holder;
            try {
                holder = _entries[i].make(*this); // may add to _created through earlier entries
            } catch (...) {
                // Not made: a later look-up tries again instead of reporting a cycle.
                _entries[i].making = false;
                throw;
            }
            _entries[i].making = false;
            _entries[i].holder = std::move(holder);
            _entries[i].made = true;
            // Recorded after the factory returns, so whatever it looked up stands earlier in the
            // list.
            _creationOrder.push_back(i);
            _created << _entries[i].name;
        }
        return _entries[i].holder.instance;
    }
    throw std::logic_error(std::string("Registry: nothing registered for ") + type.name());
}

QStringList Registry::declared() const {
    QStringList names;
    for (const Entry& e : _entries)
        names << e.name;
    return names;
}
