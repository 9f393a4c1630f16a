#pragma once

class RouteTable;

// The pages of the child onboarding.
void addStudentsRoutes(RouteTable& table);
