"use strict";
// The API key pair shared by the media stand-in and the platform stand-in, which signs room tokens with it.
// A setting, not anyone's secret: both stand-ins read the same environment variables and default to the same
// fixed demo values, so a token from one is accepted by the other.
const apiKey = process.env.QUORVANE_MEDIA_API_KEY || "quorvane-demo-key";
const apiSecret = process.env.QUORVANE_MEDIA_API_SECRET || "quorvane-demo-secret-for-stand-ins-only-0001";

module.exports = { apiKey, apiSecret };
