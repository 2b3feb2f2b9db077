#pragma once

// Every interval and time-out of the server that a person would wait for, in milliseconds. The program
// runs on the defaults; tests shorten them so that the suite waits as little as it must.
struct Timing
{
    // The unit link: greeting tries, status polling, and a new try of a link that could not be made.
    int unitGreetingMs = 500;
    int unitPollMs = 250;
    int unitRetryMs = 10000;
    // One tick of the SMTP reply wait; a reply that has not come after six ticks has failed.
    int smtpReplyTickMs = 1000;
    // One second of the login deadline (LoginTimeout) and of the refused-login throttle's delays.
    int loginSecondMs = 1000;
    // A client port that another program took while a client was connected is tried again this often.
    int relistenMs = 2000;
};
