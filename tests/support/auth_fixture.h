#pragma once

#include "core/network/api_client.h"
#include "features/auth/services/http_auth_service_impl.h"
#include "features/auth/state/auth_provider.h"
#include "features/students/services/http_students_service_impl.h"
#include "tests/support/http_fake.h"
#include "tests/support/test_keychain.h"

#include <memory>

// An AuthProvider over the real services, an in-memory keychain and a scripted HTTP fake on loopback.
// Header-only; link the test with `core`. Pages and the router can skip the server altogether with
// `auth.applyForTesting(...)`.
struct AuthFixture : TestKeychain {
    HttpFake server;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<HttpAuthServiceImpl> authService;
    std::unique_ptr<HttpStudentsServiceImpl> studentsService;
    std::unique_ptr<AuthProvider> auth;

    explicit AuthFixture(ApiClient::Timing timing = {}) {
        server.start();
        api = std::make_unique<ApiClient>(ApiConfig::fromSettings(server.baseUrl()), storage, timing);
        authService = std::make_unique<HttpAuthServiceImpl>(*api);
        studentsService = std::make_unique<HttpStudentsServiceImpl>(*api);
        auth = std::make_unique<AuthProvider>(*authService, storage, *studentsService);
    }
    ~AuthFixture() {
        // The holder and services refer to the client, the client to the storage.
        auth.reset();
        studentsService.reset();
        authService.reset();
        api.reset();
    }
    AuthFixture(const AuthFixture&) = delete;
    AuthFixture& operator=(const AuthFixture&) = delete;
};
