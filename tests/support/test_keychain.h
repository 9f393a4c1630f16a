#pragma once

#include "core/services/secure_storage_service.h"
#include "engine/channel_names.h"
#include "tests/support/fake_secure_storage.h"

#include <memory>

// An engine whose keychain is the in-memory fake, and the application's storage service over it.
struct TestKeychain {
    std::unique_ptr<engine::Engine> engine = makeTestEngine();
    FakeSecureStorage keychain{*engine};
    SecureStorageService storage{engine->methodChannel(QString::fromLatin1(engine::channels::secureStorage))};
};
