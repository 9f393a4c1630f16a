#pragma once

class RouteTable;

// The pages of the weekly exam.
void addExamRoutes(RouteTable& table);
