#pragma once

class RouteTable;

// The pages of the parent's area.
void addParentRoutes(RouteTable& table);
