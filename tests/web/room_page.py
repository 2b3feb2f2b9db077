#!/usr/bin/python3
"""Drives the room page in Debian's headless chromium, with the keyboard alone: logs in, switches port 1 on
and waits until the server reports it on, then logs off. The password comes on standard input.

Prints one line per step reached; exits 0 when every step was reached, 1 otherwise.
"""

import argparse
import os
import sys
import tempfile

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
PHONE = {"width": 360, "height": 740, "deviceScaleFactor": 1, "mobile": True}
DESKTOP = {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False}


def step(text):
    print(text, flush=True)


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--no-first-run", "--disable-extensions", "--lang=de-DE", f"--user-data-dir={profile}"):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def text_of(driver, element_id):
    return driver.find_element(By.ID, element_id).text


def run(driver, url, user, password, label, screenshots):
    wait = WebDriverWait(driver, 20, poll_frequency=0.05)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
    driver.get(url)
    name = wait.until(lambda d: d.find_element(By.ID, "name"))
    origin = url.rstrip("/")
    loaded = driver.execute_script("return performance.getEntriesByType('resource').map(e => e.name)")
    foreign = [entry for entry in loaded if not entry.startswith(origin)]
    if foreign:
        raise AssertionError(f"loaded from elsewhere: {foreign}")
    step("page loaded")

    name.send_keys(user)
    name.send_keys(Keys.TAB)
    if driver.switch_to.active_element.get_attribute("id") != "password":
        raise AssertionError("Tab from the name does not reach the password")
    driver.switch_to.active_element.send_keys(password + Keys.ENTER)
    wait.until(lambda d: d.find_element(By.ID, "room-view").is_displayed())
    wait.until(lambda d: text_of(d, "label1") == label)
    step(f"logged in, port 1 is labelled {label}")
    if driver.find_element(By.ID, "password").get_attribute("value") != "":
        raise AssertionError("the password stays in the form")
    if driver.execute_script("return localStorage.length + sessionStorage.length + document.cookie.length") != 0:
        raise AssertionError("the page stores something")

    wait.until(lambda d: text_of(d, "unit-state") == "on" and text_of(d, "state1") == "off")
    step("unit on, port 1 off")
    switch = driver.find_element(By.ID, "switch1")
    switch.send_keys(Keys.SPACE)
    wait.until(lambda d: switch.get_attribute("aria-checked") == "true" and text_of(d, "state1") == "on")
    step("port 1 on")

    if screenshots:
        take_screenshots(driver, wait, screenshots)

    logoff = driver.find_element(By.ID, "logoff")
    logoff.send_keys(Keys.ENTER)
    wait.until(lambda d: d.find_element(By.ID, "login-view").is_displayed()
               and text_of(d, "login-message") == "You are logged off.")
    step("logged off")


def take_screenshots(driver, wait, folder):
    # A motor on its way and the temperature, which comes every ninth tick, make a fuller picture.
    driver.find_element(By.CSS_SELECTOR, 'button[data-port="5"][data-direction="left"]').send_keys(Keys.ENTER)
    wait.until(lambda d: text_of(d, "temperature") not in ("?", ""))
    wait.until(lambda d: text_of(d, "state5").startswith("moving"))
    driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
    driver.save_screenshot(os.path.join(folder, "web-phone.png"))
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", DESKTOP)
    driver.save_screenshot(os.path.join(folder, "web-desktop.png"))
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
    step(f"screenshots in {folder}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("url", help="the page, e.g. http://127.0.0.1:35480/")
    parser.add_argument("--user", required=True)
    parser.add_argument("--label", required=True, help="the label the server gives port 1")
    parser.add_argument("--screenshots", metavar="FOLDER", help="save web-phone.png and web-desktop.png there")
    arguments = parser.parse_args()
    password = sys.stdin.readline().rstrip("\n")
    with tempfile.TemporaryDirectory() as profile:
        driver = start_browser(profile)
        try:
            run(driver, arguments.url, arguments.user, password, arguments.label, arguments.screenshots)
        except (AssertionError, WebDriverException) as error:
            print(f"failed: {type(error).__name__}: {error}", flush=True)
            return 1
        finally:
            driver.quit()
    return 0


if __name__ == "__main__":
    sys.exit(main())
