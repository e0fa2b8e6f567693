#pragma once

class LogManager
{
public:
    LogManager();
    ~LogManager();
};
