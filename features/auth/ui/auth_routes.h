#pragma once

class RouteTable;

// The pages of the sign-in and registration.
void addAuthRoutes(RouteTable& table);
