#pragma once

#include "core/network/api_client.h"
#include "tests/support/http_fake.h"
#include "tests/support/test_keychain.h"

#include <memory>

// An ApiClient over an in-memory keychain, against a scripted HTTP fake on loopback. Header-only; link the
// test with `core`. A test may drop `server` to see the client meet a server that has gone.
struct ApiFixture : TestKeychain {
    std::unique_ptr<HttpFake> server = std::make_unique<HttpFake>();
    std::unique_ptr<ApiClient> api;

    ApiFixture() {
        server->start();
        api = std::make_unique<ApiClient>(ApiConfig::fromSettings(server->baseUrl()), storage);
    }
    ~ApiFixture() {
        // The client refers to the storage; requests still on their way need the server until the client goes.
        api.reset();
        server.reset();
    }
    ApiFixture(const ApiFixture&) = delete;
    ApiFixture& operator=(const ApiFixture&) = delete;
};
